#pragma once

#include <cstdint>

// What the processor and the system report about the CPUs. Detection reads
// the machine through this interface so that tests can describe one of their own.
class PosixCpuInfoSource {
public:
    virtual ~PosixCpuInfoSource() = default;

    // Runs CPUID for the leaf and sub-leaf and stores EAX, EBX, ECX, EDX;
    // false where the processor has no CPUID instruction.
    virtual bool CpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) const = 0;
    // True when the running code uses a 64-bit ABI.
    virtual bool Is64BitAbi() const = 0;
    // Processor counts; 0 when the system does not tell.
    virtual int LogicalCpuCount() const = 0;
    virtual int PhysicalCpuCount() const = 0;
    // Nominal clock in Hz; 0 when the system does not tell.
    virtual int64_t CpuFrequencyHz() const = 0;
};

// The machine's own source, unless a test has put another in its place.
const PosixCpuInfoSource& PosixGetCpuInfoSource();

// Executes CPUID on this processor; all four registers 0 and false when the
// instruction or the leaf does not exist.
bool PosixExecuteCpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);
