/*
 * Path handling and file system access for the rest of the program, on POSIX calls and
 * slash-separated strings. The string functions split, join and rewrite paths without touching the
 * disk, and the recursive operations build on them: creating a folder climbs through its parents,
 * while listing and copying descend by combining folder and entry names. Existence, size and time
 * queries share one stat helper that follows symbolic links. No state is kept between calls, and
 * problems show up as false, zero or an empty string rather than as exceptions of the module's
 * own.
 */
#include "portable-core/files/NoxFile.h"

#include "portable-core/files/KTAVPlatformDirectories.h"
#include "portable-core/text/KTAVStringUtils.h"

#include <dirent.h>
#include <fts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Since stat follows symbolic links, a link is judged by its target, and a dangling link counts as
// missing. The contents of info are valid only after a true result.
bool StatPath(const std::string& path, struct stat& info)
{
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

void StripTrailingSlashes(std::string& path)
{
    // The size check keeps the root: "a//" becomes "a", but "/" and "//" both end as "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

// Matches a tail such as "C:\". The path walks treat it as a root, because it has no slash at
// which to go further up.
bool EndsWithDriveRoot(const std::string& path)
{
    return path.size() >= 2 && path.compare(path.size() - 2, 2, ":\\") == 0;
}

// Does not follow links, in either branch: a link to a folder is no directory here, unlike in
// NoxFile_DirectoryExists.
bool IsDirectoryEntry(const std::string& folder, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    // Some file systems leave the type open; ask the entry itself.
    struct stat info;
    std::string full = NoxFile_CombinePath(folder, entry->d_name);
    return lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsDotEntry(const std::string& name)
{
    return name == "." || name == "..";
}

} // namespace

bool NoxFile_Exists(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool NoxFile_DirectoryExists(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool NoxFile_PathExists(const std::string& path)
{
    struct stat info;
    return StatPath(path, info);
}

// Zero stands for a missing path as well as for an empty file, so a caller that must tell them
// apart has to ask NoxFile_Exists too.
int64_t NoxFile_GetSize(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) ? static_cast<int64_t>(info.st_size) : 0;
}

int64_t NoxFile_GetModificationTime(const std::string& path)
{
    struct stat info;
    // The time as the system keeps it: a round trip through gmtime and mktime
    // would shift it by the local offset from UTC.
    return StatPath(path, info) ? static_cast<int64_t>(info.st_mtime) : 0;
}

// "a/b/" gives "a", "/a" gives "/", and a lone name such as "a" gives an empty string. The root is
// its own parent, so a loop that climbs with this function needs its own stop at "/".
std::string NoxFile_GetDirectory(const std::string& path)
{
    std::string rest = path;
    StripTrailingSlashes(rest);
    size_t slash = rest.rfind('/');
    if (rest.empty() || slash == std::string::npos)
        return std::string();
    std::string parent = rest.substr(0, slash);
    // Doubled separators leave slashes behind: "a//b" is cut to "a/" first and becomes "a" here.
    // For "/a" the cut leaves nothing, which means the root.
    StripTrailingSlashes(parent);
    return parent.empty() ? std::string("/") : parent;
}

std::string NoxFile_GetFileName(const std::string& path)
{
    if (path.empty())
        return std::string();
    std::string rest = path;
    StripTrailingSlashes(rest);
    if (rest == "/")
        return rest;
    size_t slash = rest.rfind('/');
    return slash == std::string::npos ? rest : rest.substr(slash + 1);
}

// The result includes the dot. "a.tar.gz" gives ".gz", "name." gives nothing, and ".profile" is
// returned whole because a leading dot counts like any other. Searching the last component alone
// keeps a dot in a folder name out of it.
std::string NoxFile_GetExtension(const std::string& path)
{
    std::string name = NoxFile_GetFileName(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return std::string();
    return name.substr(dot);
}

// The new extension must bring its own dot: "a/b.txt" with ".md" becomes "a/b.md", and "a/b"
// becomes "a/b.md" by plain appending.
std::string NoxFile_ReplaceExtension(const std::string& path, const std::string& newExtension)
{
    std::string extension = NoxFile_GetExtension(path);
    if (!extension.empty() && path.size() >= extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
        return path.substr(0, path.size() - extension.size()) + newExtension;
    return path + newExtension;
}

std::string NoxFile_CombinePath(const std::string& directory, const std::string& name)
{
    // An empty directory adds no slash; otherwise a relative name would turn into an absolute
    // path.
    if (directory.empty())
        return name;
    bool directorySlash = directory.back() == '/';
    bool nameSlash = !name.empty() && name.front() == '/';
    // Exactly one slash is kept at the joint: "a/" and "/b" give "a/b".
    if (directorySlash && nameSlash)
        return directory + name.substr(1);
    if (directorySlash || nameSlash)
        return directory + name;
    return directory + "/" + name;
}

std::string NoxFile_CombinePaths(const std::vector<std::string>& names, const std::string& base)
{
    std::string result = base;
    for (const std::string& name : names)
        result = NoxFile_CombinePath(result, name);
    return result;
}

// Peels names off the end and reverses them at last. "/a/b" yields "b", "a", then "/", returned as
// "/", "a", "b"; the root remains a component of its own, so combining the parts restores an
// absolute path.
std::vector<std::string> NoxFile_SplitPath(const std::string& path)
{
    std::vector<std::string> components;
    std::string rest = path;
    while (!rest.empty()) {
        if (rest == "/" || EndsWithDriveRoot(rest)) {
            components.push_back(rest);
            break;
        }
        std::string name = NoxFile_GetFileName(rest);
        if (name.empty())
            break;
        components.push_back(name);
        // A bare name has no parent left, so the walk ends here.
        if (name == rest)
            break;
        rest = NoxFile_GetDirectory(rest);
    }
    std::reverse(components.begin(), components.end());
    return components;
}

std::string NoxFile_PathToFileURL(const std::string& path)
{
    std::vector<std::string> components = NoxFile_SplitPath(path);
    std::string joined;
    // Components are encoded one by one so that the separators between them never pass through the
    // encoder. The first is taken as it stands, which keeps the root slash.
    for (size_t i = 0; i < components.size(); ++i)
        joined = i == 0 ? components[0] : NoxFile_CombinePath(joined, KTAVURLEncodeString(components[i]));
    // An absolute path supplies the third slash itself; a path beginning with a drive root, or an
    // empty one, gets it added.
    return std::string("file://") + (joined.empty() || joined.front() != '/' ? "/" : "") + joined;
}

void NoxFile_MakeValidFileName(std::string& name)
{
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), ':', '_');
}

void NoxFile_TrimTrailingWhitespace(std::string& text)
{
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 can
    // produce.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
}

void NoxFile_TrimLeadingDots(std::string& text)
{
    // When the text is all dots the search returns npos, and erasing that many characters empties
    // it.
    text.erase(0, text.find_first_not_of('.'));
}

void NoxFile_TrimTrailingDots(std::string& text)
{
    size_t last = text.find_last_not_of('.');
    text.erase(last == std::string::npos ? 0 : last + 1);
}

bool NoxFile_CreateDirectory(const std::string& path, bool recursive)
{
    if (path.empty())
        return false;
    // Trying mkdir before any check spares a query, and an entry that is already there counts as
    // success.
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    if (errno != ENOENT || !recursive)
        return false;
    std::string parent = NoxFile_GetDirectory(path);
    // ENOENT with an existing parent has some other cause that creating parents cannot cure, so
    // the climb stops here, as it does at a root.
    if (parent.empty() || parent == "/" || EndsWithDriveRoot(parent) || NoxFile_DirectoryExists(parent))
        return false;
    if (!NoxFile_CreateDirectory(parent, true))
        return false;
    // With the parent in place one plain attempt is enough; passing false keeps it from climbing
    // again.
    return NoxFile_CreateDirectory(path, false);
}

bool NoxFile_DeleteDirectory(const std::string& path)
{
    if (!NoxFile_DirectoryExists(path))
        return false;
    // fts_open takes non-const strings, hence the writable, null-terminated copy.
    std::vector<char> root(path.begin(), path.end());
    root.push_back('\0');
    char* roots[] = {root.data(), nullptr};
    // FTS_PHYSICAL reports links themselves, so their targets are not entered; FTS_NOCHDIR leaves
    // the process's working directory alone, and FTS_XDEV keeps the walk on one file system.
    FTS* walk = fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV, nullptr);
    if (walk == nullptr)
        return false;
    bool allRemoved = true;
    while (FTSENT* entry = fts_read(walk)) {
        switch (entry->fts_info) {
        case FTS_D:   // visited again after its contents
        case FTS_DNR: // unreadable, left alone
        case FTS_ERR:
        case FTS_NS:
        case FTS_DC:
            break;
        // Files, links and folders on their second visit (FTS_DP) land here. A folder must wait
        // for that visit, since remove fails on one that still has contents.
        default:
            if (remove(entry->fts_accpath) != 0)
                allRemoved = false;
            break;
        }
    }
    fts_close(walk);
    return allRemoved;
}

// Appends to names without clearing it. With includeDirectories set, "." and ".." are among the
// results, so the recursive callers skip them.
bool NoxFile_ListDirectory(const std::string& path, std::vector<std::string>& names, bool includeDirectories)
{
    DIR* folder = path.empty() ? nullptr : opendir(path.c_str());
    if (folder == nullptr)
        return false;
    while (const dirent* entry = readdir(folder)) {
        if (!includeDirectories && IsDirectoryEntry(path, entry))
            continue;
        names.emplace_back(entry->d_name);
    }
    closedir(folder);
    return true;
}

// Outside callers normally leave prefix empty; each level passes the same directory with a longer
// prefix, which makes the names relative to the starting folder, such as "sub/x.txt".
bool NoxFile_ListFilesRecursive(const std::string& directory, std::vector<std::string>& names,
                                bool includeDirectories, const std::string& prefix)
{
    std::string folder = prefix.empty() ? directory : NoxFile_CombinePath(directory, prefix);
    std::vector<std::string> entries;
    if (!NoxFile_ListDirectory(folder, entries, true))
        return false;
    bool allListed = true;
    for (const std::string& entry : entries) {
        if (IsDotEntry(entry))
            continue;
        std::string relative = prefix.empty() ? entry : NoxFile_CombinePath(prefix, entry);
        std::string full = NoxFile_CombinePath(folder, entry);
        if (NoxFile_DirectoryExists(full)) {
            // An unreadable subfolder makes the result false, but its siblings are still listed.
            if (!NoxFile_ListFilesRecursive(directory, names, includeDirectories, relative))
                allListed = false;
            // A folder's name follows its contents, so deleting in list order would meet children
            // first.
            if (includeDirectories)
                names.push_back(relative);
        } else if (NoxFile_Exists(full)) {
            names.push_back(relative);
        }
    }
    return allListed;
}

bool NoxFile_CopyDirectory(const std::string& source, const std::string& destination)
{
    // The creation comes last in the condition, so a missing source leaves no empty destination
    // behind. Existing destinations are refused, not merged.
    if (NoxFile_DirectoryExists(destination) || !NoxFile_DirectoryExists(source) ||
        !NoxFile_CreateDirectory(destination, true))
        return false;
    std::vector<std::string> entries;
    if (!NoxFile_ListDirectory(source, entries, true))
        return false;
    for (const std::string& entry : entries) {
        if (IsDotEntry(entry))
            continue;
        std::string from = NoxFile_CombinePath(source, entry);
        std::string to = NoxFile_CombinePath(destination, entry);
        bool copied = NoxFile_DirectoryExists(from) ? NoxFile_CopyDirectory(from, to) : NoxFile_CopyFile(from, to);
        // Stops at the first failure and leaves what was copied so far.
        if (!copied)
            return false;
    }
    return true;
}

bool NoxFile_Delete(const std::string& path)
{
    // Having no file to remove counts as success; a directory also takes this exit and stays
    // untouched.
    if (!NoxFile_Exists(path))
        return true;
    return unlink(path.c_str()) == 0;
}

bool NoxFile_Rename(const std::string& from, const std::string& to, bool createDirectory)
{
    if (from.empty() || to.empty() || !NoxFile_PathExists(from))
        return false;
    if (createDirectory) {
        std::string folder = NoxFile_GetDirectory(to);
        // The outcome of the creation is not checked here, because rename itself fails when the
        // folder is still missing.
        if (!folder.empty() && !NoxFile_DirectoryExists(folder))
            NoxFile_CreateDirectory(folder, true);
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

bool NoxFile_CopyFile(const std::string& from, const std::string& to)
{
    // The source opens first: a missing source must not empty an existing
    // destination.
    FILE* source = from.empty() ? nullptr : fopen(from.c_str(), "r");
    if (source == nullptr)
        return false;
    FILE* destination = to.empty() ? nullptr : fopen(to.c_str(), "w");
    if (destination == nullptr) {
        fclose(source);
        return false;
    }
    bool ok = true;
    char block[512];
    for (;;) {
        size_t got = fread(block, 1, sizeof block, source);
        if (got > 0 && fwrite(block, 1, got, destination) != got) {
            ok = false;
            break;
        }
        // A short read means end of file or an error, and ferror tells which. 1000 bytes arrive as
        // 512 and 488; 1024 bytes need a third read that returns 0.
        if (got < sizeof block) {
            ok = ferror(source) == 0;
            break;
        }
    }
    fclose(source);
    // A failed close may have lost the last buffered bytes.
    if (fclose(destination) != 0)
        ok = false;
    return ok;
}

void NoxFile_AppendData(const char* path, const void* data, int length)
{
    if (path == nullptr || (data == nullptr && length > 0))
        return;
    // Append mode creates a missing file, even when length is 0 and nothing is written.
    FILE* file = fopen(path, "a+");
    if (file == nullptr)
        return;
    if (length > 0)
        fwrite(data, 1, static_cast<size_t>(length), file);
    fclose(file);
}

void NoxFile_AppendText(const char* path, const char* text)
{
    if (text == nullptr)
        return;
    // The terminating null is not written, so successive calls build one continuous text.
    NoxFile_AppendData(path, text, static_cast<int>(std::strlen(text)));
}

std::string NoxFile_GetTempDirectory()
{
    // Comes without a trailing slash, unless it is the root itself; join names with
    // NoxFile_CombinePath.
    return GetTemporaryDirectoryPlatformSpecific();
}

std::string NoxFile_GetApplicationsDirectory()
{
    return GetApplicationsDirectoryPlatformSpecific();
}

std::string NoxFile_GetApplicationSupportDirectory(bool localDomain)
{
    // May be empty for the user domain when no home folder is known. Check before combining, since
    // an empty directory would yield a path relative to the working directory.
    return GetApplicationSupportDirectoryPlatformSpecific(localDomain);
}
