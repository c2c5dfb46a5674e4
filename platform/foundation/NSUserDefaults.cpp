#include "platform/foundation/NSUserDefaults.h"

#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixDamagedFile.h"
#include "platform/posix/PosixHomeDirectory.h"
#include "platform/posix/PosixReadRegularFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& StandardMutex()
{
    static auto* const sMutex = new std::mutex();
    return *sMutex;
}

std::shared_ptr<NSUserDefaults>& Standard()
{
    static auto* const sStandard = new std::shared_ptr<NSUserDefaults>();
    return *sStandard;
}

// Containers nested deeper than this are not taken: copying, comparing and
// writing a tree recurse once per level, and a deep one would exhaust the stack.
constexpr int kMaxDepth = 512;

// The defaults' JSON object into value; otherwise false and why not.
bool ParseDefaults(const std::string& text, nlohmann::json& value, std::string& why)
{
    if (text.empty()) {
        why = "the file is empty";
        return false;
    }
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t depthCheck = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                                                     nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= kMaxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    try {
        value = nlohmann::json::parse(text, depthCheck);
    } catch (const nlohmann::json::parse_error& error) {
        // The byte count runs one past the end when the text ends too soon.
        why = error.byte > text.size() ? std::string("its JSON text is cut short")
                                       : "its JSON text is damaged at byte " + std::to_string(error.byte);
        return false;
    }
    if (tooDeep) {
        why = "its JSON text is nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    if (!value.is_object()) {
        why = "it holds no JSON object";
        return false;
    }
    return true;
}

void MakeFolders(const std::string& filePath)
{
    for (size_t slash = filePath.find('/', 1); slash != std::string::npos; slash = filePath.find('/', slash + 1))
        mkdir(filePath.substr(0, slash).c_str(), 0700);
}

} // namespace

std::string NSUserDefaults::StandardFilePath()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        base = xdg;
    else
        base = PosixHomeDirectory() + "/.config";
    return base + "/Pontaro/defaults.json";
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults()
{
    std::lock_guard<std::mutex> lock(StandardMutex());
    auto& standard = Standard();
    if (!standard)
        standard = std::make_shared<NSUserDefaults>(StandardFilePath());
    return standard;
}

void NSUserDefaults::ResetStandardForTesting()
{
    std::shared_ptr<NSUserDefaults> previous;
    std::lock_guard<std::mutex> lock(StandardMutex());
    previous.swap(Standard());
}

NSUserDefaults::NSUserDefaults(std::string filePath) : mFilePath(std::move(filePath))
{
    load();
}

void NSUserDefaults::load()
{
    std::string text;
    const int error = PosixReadRegularFile(mFilePath, text);
    if (error == ENOENT)
        return;
    if (error != 0) {
        // Defaults that may well be good but cannot be read now (no
        // permission, an I/O error), and anything that is not a regular file
        // of a sensible size, are not damaged: they stay, unwritten.
        mLeftUnread = true;
        NSLog("Could not read the user defaults in %s: %s; running on the defaults, and changes are not saved "
              "over the file", mFilePath.c_str(), PosixReadFileErrorText(error).c_str());
        return;
    }
    nlohmann::json value;
    std::string why;
    if (ParseDefaults(text, value, why)) {
        mPersistent = std::move(value);
        return;
    }
    // Kept for the user to look at, each under a name of its own; the defaults start empty.
    std::string kept;
    const int moved = PosixSetAsideDamagedFile(mFilePath, kMaxDamagedCopies, kept);
    if (moved == 0) {
        NSLog("Could not read the user defaults: %s; kept as %s", why.c_str(), kept.c_str());
        return;
    }
    mLeftUnread = true;
    NSLog("Could not read the user defaults in %s (%s), nor keep them aside (%s); running on the defaults, and "
          "changes are not saved over the file", mFilePath.c_str(), why.c_str(),
          moved == EEXIST ? "too many damaged copies are kept already" : std::strerror(moved));
}

bool NSUserDefaults::writeLocked() const
{
    MakeFolders(mFilePath);
    const std::string temporary = mFilePath + ".tmp." + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const std::string text = mPersistent.dump(2) + "\n";
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool ok = written == text.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || std::rename(temporary.c_str(), mFilePath.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void NSUserDefaults::registerDefaults(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& [key, value] : dictionary.items())
        mRegistered[key] = value;
}

nlohmann::json NSUserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (auto it = mPersistent.find(key); it != mPersistent.end())
        return *it;
    if (auto it = mRegistered.find(key); it != mRegistered.end())
        return *it;
    return nullptr;
}

bool NSUserDefaults::boolForKey(const std::string& key) const
{
    const nlohmann::json value = objectForKey(key);
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        return !text.empty() && (std::strchr("YyTt", text[0]) != nullptr || std::atoll(text.c_str()) != 0);
    }
    return false;
}

long long NSUserDefaults::integerForKey(const std::string& key) const
{
    const nlohmann::json value = objectForKey(key);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) && std::fabs(number) < 9.2e18 ? static_cast<long long>(number) : 0;
    }
    if (value.is_string())
        return std::atoll(value.get<std::string>().c_str());
    return 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) const
{
    const nlohmann::json value = objectForKey(key);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return std::atof(value.get<std::string>().c_str());
    return 0;
}

std::string NSUserDefaults::stringForKey(const std::string& key) const
{
    const nlohmann::json value = objectForKey(key);
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return value.dump();
    return {};
}

void NSUserDefaults::setObject(const nlohmann::json& value, const std::string& key)
{
    tell(key, true);
    willChangeValueForKey(key);
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (value.is_null())
            mPersistent.erase(key);
        else
            mPersistent[key] = value;
        // A file left unread is not written over; the start said so.
        written = mLeftUnread || writeLocked();
    }
    if (!written)
        NSLog("Could not write the user defaults to %s: %s", mFilePath.c_str(), std::strerror(errno));
    didChangeValueForKey(key);
    tell(key, false);
}

bool NSUserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return !mLeftUnread && writeLocked();
}

nlohmann::json NSUserDefaults::dictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    nlohmann::json merged = mRegistered;
    for (const auto& [key, value] : mPersistent.items())
        merged[key] = value;
    return merged;
}

int NSUserDefaults::addChangeListener(ChangeListener listener)
{
    std::lock_guard<std::mutex> lock(mListenerMutex);
    const int token = mNextToken++;
    mListeners.emplace_back(token, std::make_shared<ChangeListener>(std::move(listener)));
    return token;
}

void NSUserDefaults::removeChangeListener(int token)
{
    std::lock_guard<std::mutex> lock(mListenerMutex);
    std::erase_if(mListeners, [token](const auto& entry) { return entry.first == token; });
}

void NSUserDefaults::tell(const std::string& key, bool before)
{
    std::vector<std::shared_ptr<ChangeListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        for (const auto& entry : mListeners)
            listeners.push_back(entry.second);
    }
    for (const auto& listener : listeners)
        (*listener)(key, before);
}

nlohmann::json NSUserDefaults::valueForUndefinedKey(const std::string& key)
{
    return objectForKey(key);
}

void NSUserDefaults::setValueForUndefinedKey(const nlohmann::json& value, const std::string& key)
{
    setObject(value, key);
}

ObjCClass* NSUserDefaults::objcClass() const
{
    static ObjCClass* const sClass = ObjCClass::Register("NSUserDefaults", nullptr);
    return sClass;
}
