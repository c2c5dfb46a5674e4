/*
 * Reads thread states and names from the /proc entries of the current process.
 */
#include "tests/support/KTAVThreadInspection.h"

#include <dirent.h>

#include <fstream>
#include <iterator>

char KTAVThreadState(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A thread name may itself contain ')', so the search runs from the end: in "7 (a) b) S" the
    // state is two characters past the last one.
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

int KTAVCountThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        // A thread that has exited meanwhile leaves line empty.
        std::getline(comm, line);
        if (line == name)
            ++count;
    }
    closedir(tasks);
    return count;
}
