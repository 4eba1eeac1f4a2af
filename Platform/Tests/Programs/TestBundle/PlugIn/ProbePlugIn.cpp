// The executable of the probe's plug-in bundle.
extern "C" __attribute__((visibility("default"))) int ProbePlugInAnswer(int question) { return question * 2; }
