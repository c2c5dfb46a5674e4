#pragma once

#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The recording log: one text file per recording, named from the local date
// and time ("2024-03-05 14-07-09.log"), one line per message with the time of
// day, a level tag and the text. Lines are buffered: they reach the file when
// the buffer fills or the file is closed. Beside it, the tidying of the
// engine's log folder at each settings load.
// All operations may be called from any thread.
class KTAVFileLogger {
public:
    KTAVFileLogger();
    virtual ~KTAVFileLogger();

    KTAVFileLogger(const KTAVFileLogger&) = delete;
    KTAVFileLogger& operator=(const KTAVFileLogger&) = delete;

    // Creates the folder when missing, deletes the files with the smallest
    // names until at most 9 remain, and opens a new log named from the local
    // time, truncating a log of the same name. A file still open is closed
    // first. The recording name is not part of the file name. True when open.
    bool Open(const std::string& folder, const std::string& recordingName);
    // Level 0 is tagged "ERR", 1 "wrn", anything else three blanks; messages
    // are cut to 511 characters. Nothing happens while no file is open.
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Close();
    bool IsOpen();
    // The path of the open log; empty while closed.
    std::string GetPath();

    // Prunes the folder to leave room for one more file under the maximum and
    // renumbers the trace logs newest first (Trace01.log, Trace02.log, ...).
    // A missing folder is created and left alone. unusedName is not used.
    static void RotateLogFolder(const std::string& folder, const std::string& unusedName, int64_t maximum);
    // With a positive maximum and at least that many files, keeps the newest
    // (maximum - 1) files by modification time and deletes the others.
    static void PruneLogFolder(const std::string& folder, int64_t maximum);
    // Gives every file of the folder, oldest first, the names TraceNN.log
    // from the file count down to Trace01.log (the newest), through
    // intermediate "_TEMP" names. No rename replaces an existing file: a
    // file whose new name is taken keeps its own.
    static void RenumberLogFiles(const std::string& folder);

private:
    CNoxThreadMutex mMutex{true};
    FILE* mFile = nullptr;
    std::string mPath;
};
