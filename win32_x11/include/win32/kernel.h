// Win32 kernel calls: error codes, processes, waiting on a process, global
// memory, the tick count and sleeping.
//
// A process handle is a pidfd underneath; see process_handle.cpp for which
// exit codes can be known on Linux.
#pragma once

#include "base.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t ULONGLONG;

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// ---- Error codes ----

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD);

// ---- Access rights ----

#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L

#define PROCESS_TERMINATE 0x0001
#define PROCESS_VM_READ 0x0010
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define PROCESS_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)

// ---- Processes ----

#define STILL_ACTIVE 259L

HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD);
BOOL WINAPI TerminateProcess(HANDLE, UINT);
BOOL WINAPI GetExitCodeProcess(HANDLE, LPDWORD);
DWORD WINAPI GetProcessId(HANDLE);
DWORD WINAPI GetCurrentProcessId(void);
BOOL WINAPI CloseHandle(HANDLE);

// ---- Waiting ----

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)

// Signalled when the process has ended; needs SYNCHRONIZE.
DWORD WINAPI WaitForSingleObject(HANDLE, DWORD);

// ---- Global memory (what the clipboard hands over) ----

typedef HANDLE HGLOBAL;
typedef ULONG_PTR SIZE_T;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T);
LPVOID WINAPI GlobalLock(HGLOBAL);
BOOL WINAPI GlobalUnlock(HGLOBAL);
SIZE_T WINAPI GlobalSize(HGLOBAL);
HGLOBAL WINAPI GlobalFree(HGLOBAL);

// ---- Time ----

DWORD WINAPI GetTickCount(void);
ULONGLONG WINAPI GetTickCount64(void);
void WINAPI Sleep(DWORD);

#ifdef __cplusplus
}
#endif
