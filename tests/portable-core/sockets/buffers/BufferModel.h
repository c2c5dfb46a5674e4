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

// One write of the random model tests: 1 to 16384 random frames at a position
// up to `slack` past the model's end, with one tag 1/`tagAt` of the way in,
// whose band is the frames written so far modulo 1000.
struct RandomWrite {
    Int64 position = 0;
    std::vector<int32_t> data;
    std::multimap<Int64, int32_t> tags;
};

inline RandomWrite NextRandomWrite(std::mt19937& random, const FrameModel& model, Int64 slack, Int64 tagAt,
                                   Int64 written)
{
    RandomWrite write;
    const Int64 size = std::uniform_int_distribution<Int64>(1, 16384)(random);
    write.position = std::uniform_int_distribution<Int64>(0, model.frames.size() + slack)(random);
    write.data.resize(size);
    for (auto& v : write.data)
        v = static_cast<int32_t>(random());
    write.tags = {{write.position + size / tagAt, static_cast<int32_t>(written % 1000)}};
    return write;
}

}  // namespace buffer_model
