/*
 * lexstore: the binary interface a host uses to open and query dictionary
 * files. Three exported functions hand out store objects; every query goes
 * through the table of virtual operations of ILexStore, whose slot order is
 * fixed. Buffers the library hands out are released with FreeBuffer.
 */
#ifndef LEXSTORE_H
#define LEXSTORE_H

#include <stdint.h>

#ifdef _WIN32
typedef wchar_t lex_char; /* one UTF-16 code unit */
#else
typedef char16_t lex_char; /* one UTF-16 code unit */
#endif

/* Access value for Open: read-only use (the generic read right). */
#define LEXSTORE_ACCESS_READ 0x80000000u

/* Match codes reported by Find. */
#define LEXSTORE_MATCH_EXACT 0u
#define LEXSTORE_MATCH_IGNORING_CASE 1u
#define LEXSTORE_MATCH_NEAREST 2u

#if defined(_WIN32) && defined(LEXSTORE_BUILDING)
#define LEXSTORE_EXPORT __declspec(dllexport)
#elif defined(LEXSTORE_BUILDING)
#define LEXSTORE_EXPORT __attribute__((visibility("default")))
#else
#define LEXSTORE_EXPORT
#endif

#ifdef __cplusplus
class ILexStore {
public:
    virtual int32_t FindWildcard(const lex_char* pattern, uint32_t start, int32_t direction,
                                 int32_t* count, uint32_t* indexes) = 0;
    virtual int32_t FindSimilar(const lex_char* query, uint32_t start, int32_t direction,
                                int32_t* count, uint32_t* indexes) = 0;
    virtual int32_t GetNeighbours(uint32_t start, int32_t direction, int32_t* count,
                                  uint32_t* indexes) = 0;
    virtual int32_t GetUserData(void** out) = 0;
    virtual int32_t GetUserDataSize(uint32_t* out) = 0;
    virtual int32_t GetMaxEntrySize(uint32_t* out) = 0;
    virtual int32_t GetMaxKeyLength(uint32_t* out) = 0;
    virtual int32_t GetEntryCount(uint32_t* out) = 0;
    virtual int32_t GetExtra(uint32_t* out) = 0;
    virtual int32_t GetCollationMode(uint32_t* out) = 0;
    virtual int32_t GetVersion(uint32_t* out) = 0;
    virtual int32_t GetStoreId(uint32_t* out) = 0;
    virtual int32_t GetEntry(uint32_t index, uint32_t* tag, uint32_t* total, uint32_t headRoom,
                             uint32_t tailRoom, void** out) = 0;
    virtual int32_t GetKey(uint32_t index, lex_char** out) = 0;
    virtual int32_t Find(lex_char* key, uint32_t* index, uint32_t* match) = 0;
    virtual int32_t Close() = 0;
    virtual int32_t Open(const lex_char* path, uint32_t access) = 0;
    virtual int32_t IsOpen() = 0;
    virtual void FreeBuffer(void* buffer) = 0;
    virtual int32_t Reserved1() = 0;
    virtual int32_t Reserved2() = 0;

protected:
    /* Objects are released by the library's last Uninitialize, never by the host. */
    ~ILexStore() = default;
};

extern "C" {
#else
typedef struct ILexStore ILexStore;
#endif

LEXSTORE_EXPORT int32_t Initialize(void);
LEXSTORE_EXPORT int32_t Uninitialize(void);
LEXSTORE_EXPORT int32_t GetService(ILexStore** out);

/* Function types for hosts that load the library at run time. */
typedef int32_t (*LexStoreInitializeFn)(void);
typedef int32_t (*LexStoreUninitializeFn)(void);
typedef int32_t (*LexStoreGetServiceFn)(ILexStore** out);

#ifdef __cplusplus
}
#endif

#endif /* LEXSTORE_H */
