#pragma once

#include "platform/objc/NSObject.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The user's defaults: a registered layer, made at each start, beneath a
// persistent one kept in a JSON file. Every write goes to the file at once,
// through a temporary file that is then renamed over it. A damaged file
// (not a JSON object) is kept aside as "<file>.bad", or ".bad.2" and on when
// that is taken, and the defaults start empty; a file that cannot be read
// (no permission, an I/O error) is left as it is: the defaults start empty,
// and changes hold for the run but are not written over it. Either is
// logged with the reason. Absent
// keys read as false, 0 or empty. A write is a key-value change of the key
// (observers of the defaults hear it) and is told to the change listeners.
class NSUserDefaults : public NSObject {
public:
    // Before (true) and after (false) a key changes.
    using ChangeListener = std::function<void(const std::string& key, bool before)>;

    // The defaults in "$XDG_CONFIG_HOME/Pontaro/defaults.json" ($HOME/.config
    // when XDG_CONFIG_HOME is not an absolute path).
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    static std::string StandardFilePath();
    // Test control (testing/NSUserDefaultsTesting.h): the next
    // standardUserDefaults reads the file again from the current environment.
    static void ResetStandardForTesting();

    // Defaults kept in that file.
    explicit NSUserDefaults(std::string filePath);

    // Adds (and replaces) registered values; never written to the file.
    void registerDefaults(const nlohmann::json& dictionary);

    nlohmann::json objectForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    long long integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::string stringForKey(const std::string& key) const;

    // A null value removes the key from the persistent layer.
    void setObject(const nlohmann::json& value, const std::string& key);
    void setBool(bool value, const std::string& key) { setObject(value, key); }
    void setInteger(long long value, const std::string& key) { setObject(value, key); }
    void setDouble(double value, const std::string& key) { setObject(value, key); }
    void removeObjectForKey(const std::string& key) { setObject(nullptr, key); }
    // Writes the persistent layer; false when the file could not be written
    // or is one left unread.
    bool synchronize();
    // Both layers merged, the persistent one winning.
    nlohmann::json dictionaryRepresentation() const;

    int addChangeListener(ChangeListener listener);
    void removeChangeListener(int token);

    const std::string& filePath() const { return mFilePath; }

    // Keys read and write as the defaults' values.
    nlohmann::json valueForUndefinedKey(const std::string& key) override;
    void setValueForUndefinedKey(const nlohmann::json& value, const std::string& key) override;
    ObjCClass* objcClass() const override;

private:
    void load();
    bool writeLocked() const;
    void tell(const std::string& key, bool before);

    static constexpr int kMaxDamagedCopies = 100;

    const std::string mFilePath;
    mutable std::mutex mMutex;
    // The file could not be read (or a damaged one not kept aside): never written over.
    bool mLeftUnread = false;
    nlohmann::json mRegistered = nlohmann::json::object();
    nlohmann::json mPersistent = nlohmann::json::object();
    std::mutex mListenerMutex;
    std::vector<std::pair<int, std::shared_ptr<ChangeListener>>> mListeners;
    int mNextToken = 1;
};
