#pragma once

#include <string>
#include <vector>

class MTLTexture;

// What the software GPU checks as Metal's validation layer does, and the
// controls of its stricter test behaviour.
namespace MTLValidation {

// A use of the API that Metal rejects: prints the reason and aborts.
[[noreturn]] void Fail(const std::string& what);

// Set while a thread runs a compute kernel: its texture writes need the
// ShaderWrite usage.
class KernelScope {
public:
    KernelScope();
    ~KernelScope();
    KernelScope(const KernelScope&) = delete;
    KernelScope& operator=(const KernelScope&) = delete;
};
bool InKernel();

// Strict mode poisons what a DontCare load leaves undrawn.
void SetStrict(bool strict);
bool IsStrict();
inline constexpr unsigned char kPoisonByte = 0xCD;

// Synchronous queues run a committed buffer on the committing thread.
void SetSynchronous(bool synchronous);
bool IsSynchronous();

// The command log: one line per recorded call while it is on.
void SetLogging(bool on);
void Log(const std::string& line);
bool IsLogging();
std::vector<std::string> GetLog();
void ClearLog();

}  // namespace MTLValidation
