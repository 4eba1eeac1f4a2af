#pragma once
// Export and linkage markers of the core library's interface.

#define VELM_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define VELM_EXTERN_C_BEGIN extern "C" {
#define VELM_EXTERN_C_END }
#else
#define VELM_EXTERN_C_BEGIN
#define VELM_EXTERN_C_END
#endif
