// Every atom reader and in-place writer over the atoms cut from the MP4
// fixtures and over hostile ones, each placed so that its last byte ends a
// readable page: a read past the atom faults at once. The atoms are also cut
// short at every length up to 160 bytes, their size field following the cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestGuardedBuffer.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/containers/CTestMP4AtomExercise.h"

namespace {

void Fail(const char* what) { ADD_FAILURE() << what; }

void ExerciseGuarded(const Bytes& atom) {
    CTestGuardedBuffer guarded(atom);
    CTestMP4AtomExercise::Run(guarded.Data(), guarded.Size(), &Fail);
}

void ExerciseWithCuts(const Bytes& atom) {
    ExerciseGuarded(atom);
    for (size_t cut = 8; cut < std::min<size_t>(atom.size(), 160); ++cut)
        ExerciseGuarded(Slice(atom, 0, cut));
}

TEST(AtomGuardedInputTest, AtomsOfTheMp4Fixtures) {
    const std::filesystem::path folder = CTestMediaTools::FixturePath("atoms");
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        ExerciseWithCuts(CTestMediaTools::ReadFile(entry.path().string()));
        ++seen;
    }
    EXPECT_GT(seen, 0u);
}

TEST(AtomGuardedInputTest, HostileAtoms) {
    const char* const atoms[] = {
        // Counts far beyond the atom.
        "00 00 00 18 'stts' 00 00 00 00 FF FF FF FF 00 00 00 01 00 00 03 E9",
        "00 00 00 18 'stsz' 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 01",
        "00 00 00 18 'stsz' 00 00 00 00 00 00 00 10 FF FF FF FF 00 00 00 01",
        "00 00 00 18 'co64' 00 00 00 00 FF FF FF FF 00 00 00 01 00 00 00 00",
        "00 00 00 1C 'stsc' 00 00 00 00 FF FF FF FF 00 00 00 01 FF FF FF FF 00 00 00 01",
        // A first chunk of 2^32 - 1.
        "00 00 00 28 'stsc' 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00 05 00 00 00 01 FF FF FF FF 00 00 00 05 "
        "00 00 00 01",
        // Descriptor lengths and an URL that run past the end.
        "00 00 00 14 'esds' 00 00 00 00 03 FF FF FF FF 00 00 40",
        "00 00 00 14 'esds' 00 00 00 00 03 80 80 80 22 00 00 7F FF",
        // Sizes of configuration atoms at their limit.
        "00 00 00 09 'avcC' 01",
        "00 00 00 10 'hvcC' 01 01 60 00 00 00 B0 00",
        "00 00 00 08 'tkhd'",
        "00 00 00 11 'data' 00 00 00 41 00 00 00 00 80",
    };
    for (const char* text : atoms) {
        SCOPED_TRACE(text);
        ExerciseWithCuts(Hex(text));
    }
    // Inputs shorter than a header are left alone.
    Bytes tiny = Hex("00 00 00");
    CTestMP4AtomExercise::Run(tiny.data(), tiny.size(), &Fail);
    EXPECT_EQ(tiny, Hex("00 00 00"));
}

}  // namespace
