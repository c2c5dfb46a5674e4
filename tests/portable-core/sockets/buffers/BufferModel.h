#pragma once

// A plain model of a frame store for the buffer tests: int32 frames in a
// vector that grows with writes, and the sideband entries written, by position.
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "portable-core/sockets/core/CSidebandList.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

namespace buffer_model {

struct FrameModel {
    std::vector<int32_t> frames;
    std::multimap<Int64, int32_t> entries;  // position -> band, in the order written

    void Write(Int64 position, const std::vector<int32_t>& data, const std::multimap<Int64, int32_t>& tags)
    {
        if (frames.size() < static_cast<size_t>(position) + data.size())
            frames.resize(position + data.size(), 0);
        std::copy(data.begin(), data.end(), frames.begin() + position);
        for (const auto& [p, band] : tags)
            entries.emplace(p, band);
    }
};

inline CSidebandList ListOf(const std::multimap<Int64, int32_t>& tags)
{
    CSidebandList list;
    for (const auto& [p, band] : tags)
        list.Append({CCountedPtr<CBitstreamTag>(new socket_fixtures::CTestTag()), p, band});
    return list;
}

inline std::vector<std::pair<Int64, int32_t>> EntriesOf(const CSidebandList& list)
{
    std::vector<std::pair<Int64, int32_t>> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CSidebandEntry entry = list.GetItem(i);
        out.emplace_back(entry.mPosition, entry.mBand);
    }
    return out;
}

inline std::vector<std::pair<Int64, int32_t>> EntriesIn(const std::multimap<Int64, int32_t>& tags, Int64 from,
                                                        Int64 to)
{
    std::vector<std::pair<Int64, int32_t>> out;
    for (auto it = tags.lower_bound(from); it != tags.end() && it->first < to; ++it)
        out.emplace_back(it->first, it->second);
    return out;
}

}  // namespace buffer_model
