// Reads arbitrary bytes as an autostart desktop entry, as the login items do
// for every file of the autostart folder. An entry read back must survive
// being written again: Make of its name and program, when it accepts them,
// gives an entry that reads back to the same name and program.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/coreservices/LSDesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<LSDesktopEntry> entry = LSDesktopEntry::Parse(text);
    if (!entry)
        return 0;
    const std::optional<std::string> made = LSDesktopEntry::Make(entry->name, entry->program);
    if (!made)
        return 0;
    const std::optional<LSDesktopEntry> again = LSDesktopEntry::Parse(*made);
    if (!again || again->name != entry->name || again->program != entry->program || again->type != "Application")
        abort();
    return 0;
}
