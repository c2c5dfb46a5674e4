#pragma once

#include "engine/manager/KTAVManager.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <filesystem>
#include <string>

// A temporary engine data folder with its "Overrides" folder, set in the
// engine manager's settings for one test (the previous folders come back
// afterwards), and the engine's RAM pool for the test's pictures.
class CTestEncoderDataFolder {
public:
    CTestEncoderDataFolder()
    {
        const KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
        mOldDataFolder = settings.dataFolder;
        mOldOverridesFolder = settings.overridesFolder;
        std::filesystem::create_directories(OverridesFolder());
        SetFolders(DataFolder(), OverridesFolder());
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    }
    ~CTestEncoderDataFolder() { SetFolders(mOldDataFolder, mOldOverridesFolder); }
    CTestEncoderDataFolder(const CTestEncoderDataFolder&) = delete;
    CTestEncoderDataFolder& operator=(const CTestEncoderDataFolder&) = delete;

    const std::string& DataFolder() const { return mFolder.GetPath(); }
    std::string OverridesFolder() const { return mFolder.Path("Overrides"); }

private:
    static void SetFolders(const std::string& dataFolder, const std::string& overridesFolder)
    {
        KTAVManager* manager = KTAVManager::GetInstance();
        KTAVEngineSettings settings = manager->GetEngineSettings();
        settings.dataFolder = dataFolder;
        settings.overridesFolder = overridesFolder;
        manager->SetEngineSettings(settings, false, false);
    }

    CTestTemporaryFolder mFolder{"encoder-data"};
    std::string mOldDataFolder;
    std::string mOldOverridesFolder;
};
