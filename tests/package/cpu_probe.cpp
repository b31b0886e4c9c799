// The probe of the oldest processor, which the package checks run on it (oldest_cpu.sh): it
// says which newer processor of its family has its instruction, as qemu-user's -cpu names it,
// and the signal that ends it on one that lacks it, then runs that one instruction. The oldest
// processor that Debian supports for the architecture (cmake/architectures.txt's column cpu)
// lacks it: there the probe must die of that signal, and on the newer one end with 0. Each
// instruction is of the first step past the oldest, so that a cpu raised by a step is caught.
#include <cstdio>

namespace {
#if defined(__x86_64__)
// SSSE3, which the x86-64 baseline (qemu64) lacks and Core 2 and every later core has.
constexpr const char *NEWER = "Nehalem";
constexpr const char *FAULT = "ILL";
void newer_instruction()
{
    __asm__ volatile("pshufb %%xmm0, %%xmm0" : : : "xmm0");
}
#elif defined(__i386__)
// SSE, which the Pentium II lacks and the Pentium III has. The compiler is told of no SSE
// register, as it uses none here.
constexpr const char *NEWER = "pentium3";
constexpr const char *FAULT = "ILL";
void newer_instruction()
{
    __asm__ volatile("xorps %xmm0, %xmm0");
}
#elif defined(__aarch64__)
// An atomic of ARMv8.1's LSE, which ARMv8.0 (the Cortex-A53) lacks.
constexpr const char *NEWER = "cortex-a76";
constexpr const char *FAULT = "ILL";
void newer_instruction()
{
    unsigned int counter = 0;
    __asm__ volatile(".arch_extension lse\n\tldadd %w1, %w1, %0"
                     : "+Q"(counter)
                     : "r"(1U)
                     : "memory");
}
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
// The divide instruction, which the Cortex-A8's ARMv7-A lacks and the Cortex-A15's has.
constexpr const char *NEWER = "cortex-a15";
constexpr const char *FAULT = "ILL";
void newer_instruction()
{
    int quotient = 7;
    __asm__ volatile(".arch_extension idiv\n\tsdiv %0, %0, %1" : "+r"(quotient) : "r"(2));
}
#elif defined(__arm__)
// ARMv6's byte reversal, which the ARM926's ARMv5TE lacks.
constexpr const char *NEWER = "arm1136";
constexpr const char *FAULT = "ILL";
void newer_instruction()
{
    unsigned int word = 1;
    __asm__ volatile(".arch armv6\n\trev %0, %0" : "+r"(word));
}
#elif defined(__mips__)
// The DSP extension's add, which the 5KEf and the 24Kf lack and the cores with DSP have. The
// instruction is the same on MIPS32 and MIPS64.
#if defined(__mips64)
constexpr const char *NEWER = "mips64dspr2";
#else
constexpr const char *NEWER = "74Kf";
#endif
constexpr const char *FAULT = "ILL";
void newer_instruction()
{
    unsigned int bytes = 1;
    __asm__ volatile(".set push\n\t.set dsp\n\taddu.qb %0, %0, %0\n\t.set pop" : "+r"(bytes));
}
#elif defined(__powerpc64__)
// A count of trailing zeros, of POWER9's ISA 3.0, which POWER8 lacks.
constexpr const char *NEWER = "power9";
constexpr const char *FAULT = "ILL";
void newer_instruction()
{
    unsigned long word = 8;
    __asm__ volatile(".machine push\n\t.machine power9\n\tcnttzd %0, %0\n\t.machine pop"
                     : "+r"(word));
}
#elif defined(__s390x__)
// A vector instruction, of the z13's vector facility, which the z196 lacks. qemu-user, which
// decodes the vector instructions for every model, refuses one on a model without the
// facility as the machine does while the facility is switched off: with a data exception,
// which Linux signals as SIGFPE. Its z13 model has facilities that qemu cannot emulate, and
// it will not start with them; its own model has the vector facility.
constexpr const char *NEWER = "max";
constexpr const char *FAULT = "FPE";
void newer_instruction()
{
    __asm__ volatile(".machine push\n\t.machine z13\n\tvzero %%v0\n\t.machine pop" : : : "v0");
}
#elif defined(__riscv)
// A bit manipulation instruction (Zbb), which RV64GC (the SiFive U54) lacks and qemu's own
// rv64 has.
constexpr const char *NEWER = "rv64";
constexpr const char *FAULT = "ILL";
void newer_instruction()
{
    unsigned long word = 1;
    __asm__ volatile(".option push\n\t.option arch, +zbb\n\tandn %0, %0, %0\n\t.option pop"
                     : "+r"(word));
}
#else
// Cppcheck tries every branch, this one too.
// cppcheck-suppress preprocessorErrorDirective
#error "the probe has no instruction for this machine"
#endif
} // namespace

int main()
{
    // Said first, and flushed, as the instruction may end the probe.
    if (std::printf("%s %s\n", NEWER, FAULT) < 0 || std::fflush(stdout) != 0) {
        return 1;
    }
    newer_instruction();
    return 0;
}
