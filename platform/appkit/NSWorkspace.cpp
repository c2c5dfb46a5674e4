/*
 * Finds, detects and starts applications, and opens web addresses. A bundle identifier is looked
 * up in a table that gives desktop entry names and an executable name; the first are searched for
 * in the applications folders, the second on PATH and in the process table. Programs start through
 * one replaceable spawner that takes an argument vector. The constructor and the test reset share
 * one routine, so both give the same starting state.
 */
#include "platform/appkit/NSWorkspace.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Keeps absolute entries only and drops empty or relative ones: "/usr/bin::bin:/opt" gives
// "/usr/bin" and "/opt".
std::vector<std::string> SplitColons(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ':'))
        if (!part.empty() && part.front() == '/')
            parts.push_back(part);
    return parts;
}

std::string Environment(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

// The applications folders in the order desktop entries are looked up.
std::vector<std::string> ApplicationFolders()
{
    std::vector<std::string> folders;
    std::string dataHome = Environment("XDG_DATA_HOME");
    // An unset or relative value falls back to the folder under HOME; when HOME is empty too, no
    // user folder is searched.
    if (dataHome.empty() || dataHome.front() != '/') {
        const std::string home = Environment("HOME");
        dataHome = home.empty() ? std::string() : home + "/.local/share";
    }
    if (!dataHome.empty())
        folders.push_back(dataHome + "/applications");
    std::string dataDirs = Environment("XDG_DATA_DIRS");
    // The default replaces an empty variable only; a value holding nothing but relative folders
    // adds no system folder.
    if (dataDirs.empty())
        dataDirs = "/usr/local/share:/usr/share";
    for (const std::string& folder : SplitColons(dataDirs))
        folders.push_back(folder + "/applications");
    return folders;
}

std::string FindOnPath(const std::string& executable)
{
    // A name with a slash would point outside the PATH folder it is joined to, so it finds
    // nothing.
    if (executable.empty() || executable.find('/') != std::string::npos)
        return std::string();
    for (const std::string& folder : SplitColons(Environment("PATH"))) {
        const std::string path = folder + "/" + executable;
        if (IsFile(path) && access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// Gives the line without its newline, or an empty string when the file cannot be opened, as when a
// process has ended meanwhile.
std::string FirstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasDisplay()
{
    return !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
}

// posix_spawnp with the argument vector as given; the child is reaped on a
// thread of its own so that it leaves no zombie.
bool SpawnDetached(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    std::vector<char*> argv;
    // The pointers borrow the strings of arguments, which outlive the spawn call; the null added
    // below ends the vector.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The thread copies pid, as this function returns before the child ends. The result therefore
    // says that the program started, not how it exited.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace

NSWorkspace& NSWorkspace::sharedWorkspace()
{
    static NSWorkspace sWorkspace;
    return sWorkspace;
}

NSWorkspace::NSWorkspace()
{
    ResetForTesting();
}

void NSWorkspace::ResetForTesting()
{
    mApplications.clear();
    mApplications["com.obsproject.obs-studio"] = {
        {"com.obsproject.Studio.desktop", "obs-studio.desktop", "obs.desktop"}, "obs"};
    mProcRoot = "/proc";
    mSpawner = SpawnDetached;
    mOpenListener = nullptr;
}

void NSWorkspace::registerApplication(const std::string& bundleIdentifier, Application application)
{
    mApplications[bundleIdentifier] = std::move(application);
}

std::string NSWorkspace::URLForApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const
{
    const auto found = mApplications.find(bundleIdentifier);
    if (found == mApplications.end())
        return std::string();
    // Folder order outranks entry order: the last entry name in the user's folder wins over the
    // first one in /usr/share.
    for (const std::string& folder : ApplicationFolders())
        for (const std::string& entry : found->second.desktopEntries)
            if (IsFile(folder + "/" + entry))
                return folder + "/" + entry;
    return FindOnPath(found->second.executable);
}

std::vector<pid_t> NSWorkspace::runningApplicationsWithBundleIdentifier(const std::string& bundleIdentifier) const
{
    std::vector<pid_t> running;
    const auto found = mApplications.find(bundleIdentifier);
    if (found == mApplications.end() || found->second.executable.empty())
        return running;
    const std::string& executable = found->second.executable;
    DIR* table = opendir(mProcRoot.c_str());
    if (table == nullptr)
        return running;
    while (dirent* entry = readdir(table)) {
        char* end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        // Only names that are whole positive numbers are processes: "1234" passes, while "self"
        // and "12ab" are skipped.
        if (end == entry->d_name || *end != '\0' || pid <= 0)
            continue;
        const std::string folder = mProcRoot + "/" + entry->d_name;
        bool matches = FirstLine(folder + "/comm") == executable;
        // Linux cuts "comm" to 15 characters, so a longer executable name can match only through
        // the "exe" link.
        if (!matches) {
            char target[4096];
            const ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof(target) - 1);
            // readlink adds no terminator, so the string is built from the returned length; a
            // failed read gives -1 and no match.
            matches = length > 0 && BaseName(std::string(target, static_cast<size_t>(length))) == executable;
        }
        if (matches)
            running.push_back(static_cast<pid_t>(pid));
    }
    closedir(table);
    return running;
}

bool NSWorkspace::openURL(const std::string& url)
{
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!web || url.find_first_of(" \t\r\n") != std::string::npos)
        return false;
    // A missing display or failed start affects only the flag given to the listener; the method
    // still returns true for an accepted address.
    const bool launched = HasDisplay() && mSpawner && mSpawner({"xdg-open", url});
    if (mOpenListener)
        mOpenListener(url, launched);
    return true;
}

bool NSWorkspace::launchApplication(const std::string& path)
{
    if (path.empty() || path.front() != '/' || !mSpawner)
        return false;
    const std::string suffix = ".desktop";
    // The size test comes first so that the subtraction cannot wrap.
    // "/usr/share/applications/obs.desktop" goes to gio, while "/usr/bin/obs" is started directly.
    const bool entry = path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    return entry ? mSpawner({"gio", "launch", path}) : mSpawner({path});
}
