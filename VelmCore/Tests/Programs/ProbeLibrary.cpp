// A library the process tests load at run time.
extern "C" __attribute__((visibility("default"))) int VelmProbeAnswer() { return 42; }
