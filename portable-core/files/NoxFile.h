#pragma once

// The portable core's synchronous file-system layer. Paths are UTF-8 with "/"
// as the only separator; "." and ".." carry no meaning of their own. Nothing
// here throws: failures come back as false, 0 or an empty result.

#include <cstdint>
#include <string>
#include <vector>

// Tests
bool NoxFile_Exists(const std::string& path);
bool NoxFile_DirectoryExists(const std::string& path);
bool NoxFile_PathExists(const std::string& path);
int64_t NoxFile_GetSize(const std::string& path);
// Seconds since 1970 of the last modification; 0 when the path cannot be read.
int64_t NoxFile_GetModificationTime(const std::string& path);

// Paths (text only)
std::string NoxFile_GetDirectory(const std::string& path);
std::string NoxFile_GetFileName(const std::string& path);
std::string NoxFile_GetExtension(const std::string& path);
std::string NoxFile_ReplaceExtension(const std::string& path, const std::string& newExtension);
std::string NoxFile_CombinePath(const std::string& directory, const std::string& name);
std::string NoxFile_CombinePaths(const std::vector<std::string>& names, const std::string& base);
std::vector<std::string> NoxFile_SplitPath(const std::string& path);
std::string NoxFile_PathToFileURL(const std::string& path);
void NoxFile_MakeValidFileName(std::string& name);
void NoxFile_TrimTrailingWhitespace(std::string& text);
void NoxFile_TrimLeadingDots(std::string& text);
void NoxFile_TrimTrailingDots(std::string& text);

// Directories
bool NoxFile_CreateDirectory(const std::string& path, bool recursive);
bool NoxFile_DeleteDirectory(const std::string& path);
bool NoxFile_ListDirectory(const std::string& path, std::vector<std::string>& names, bool includeDirectories);
// Names relative to directory, a directory after its contents. False when any
// folder of the walk could not be listed; the walk goes on regardless.
bool NoxFile_ListFilesRecursive(const std::string& directory, std::vector<std::string>& names,
                                bool includeDirectories, const std::string& prefix);
bool NoxFile_CopyDirectory(const std::string& source, const std::string& destination);

// Files
bool NoxFile_Delete(const std::string& path);
bool NoxFile_Rename(const std::string& from, const std::string& to, bool createDirectory);
// The destination is only created or emptied once the source has opened.
bool NoxFile_CopyFile(const std::string& from, const std::string& to);
void NoxFile_AppendData(const char* path, const void* data, int length);
void NoxFile_AppendText(const char* path, const char* text);

// Standard folders, empty when the platform gives none
std::string NoxFile_GetTempDirectory();
std::string NoxFile_GetApplicationsDirectory();
std::string NoxFile_GetApplicationSupportDirectory(bool localDomain);
