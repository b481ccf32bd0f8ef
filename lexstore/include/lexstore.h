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
#ifndef __cplusplus
#include <stddef.h> /* wchar_t, built into C++ */
#endif
typedef wchar_t lex_char; /* one UTF-16 code unit */
#elif defined(__cplusplus)
typedef char16_t lex_char; /* one UTF-16 code unit */
#else
typedef uint_least16_t lex_char; /* one UTF-16 code unit, as C11's char16_t */
#endif

/* Access values for Open: the generic read right asks for read-only use;
 * an updatable store is opened for editing with the generic write right
 * (0xC0000000, read and write) by the tools that link its engine. */
#define LEXSTORE_ACCESS_READ 0x80000000u
#define LEXSTORE_ACCESS_WRITE 0x40000000u

/* Match codes reported by Find. */
#define LEXSTORE_MATCH_EXACT 0u          /* the key is equal to the probe */
#define LEXSTORE_MATCH_IGNORING_CASE 1u  /* equal but for letter case */
#define LEXSTORE_MATCH_NEAREST 2u        /* no equal key: the one the probe would sort before */

/* Result codes of the engines behind the store object. A host calling
 * ILexStore never sees them: each slot reports its own small codes, listed
 * with it below. Tools that link an engine directly (such as an editor of
 * updatable stores) get these. */
#define LEX_OK 0u
#define LEX_E_NOTFOUND 0x800A0001u       /* no such key, or an IP address before the first range */
#define LEX_E_BADINDEX 0x800A0002u       /* index past the last entry, or a deleted entry */
#define LEX_E_BUFFERTOOSMALL 0x800A0003u /* the caller's buffer is smaller than the result */
#define LEX_E_OUTOFMEMORY 0x800A0004u
#define LEX_E_INVALIDFILE 0x800A0005u    /* not open, or the file is damaged or not of this kind */
#define LEX_E_IO 0x800A0006u             /* the file cannot be opened, read or written */
#define LEX_E_DUPLICATE 0x800A0007u      /* adding a key that is there already */
#define LEX_E_INVALIDARG 0x800A0008u     /* a bad argument, or a read outside the file's data */
#define LEX_E_BADCODEC 0x800A0009u       /* blocks compressed in a way this library does not know */
#define LEX_E_CONFLICT 0x800A000Bu       /* another writer changed the store first */
#define LEX_E_NOTSUPPORTED 0x800A000Cu   /* not offered by this kind of dictionary */

#if defined(_WIN32) && defined(LEXSTORE_BUILDING)
#define LEXSTORE_EXPORT __declspec(dllexport)
#elif defined(LEXSTORE_BUILDING)
#define LEXSTORE_EXPORT __attribute__((visibility("default")))
#else
#define LEXSTORE_EXPORT
#endif

#ifdef __cplusplus
/*
 * One dictionary file at a time: a compiled dictionary (read-only) or an
 * updatable store (opened read-only here). Every slot returns 0 on success;
 * its failure codes are listed with it. A slot never throws.
 *
 * Entries are numbered 0 .. GetEntryCount - 1 in key order. A direction is
 * -1 (towards lower indexes) or +1. Buffers the slots hand out (GetUserData,
 * GetEntry, GetKey) belong to the caller, who releases each with FreeBuffer
 * of the same object; buffers the caller passes in stay the caller's.
 * Use one object from one thread at a time.
 */
class ILexStore {
public:
    /* The entries whose keys match pattern ('*' any run of characters, '?'
     * one character; letter case is ignored), a page at a time.
     * count: in, the capacity of indexes (> 0); out, the number written.
     * start and direction: a first page is start 0 with +1 (or the last
     * index with -1); the next page passes the last index of the previous
     * page (the first when paging backwards). The indexes ascend.
     * -1: count or indexes null, *count <= 0, nothing open, a bad
     * direction, or an updatable store (it offers no pattern search). */
    virtual int32_t FindWildcard(const lex_char* pattern, uint32_t start, int32_t direction,
                                 int32_t* count, uint32_t* indexes) = 0;
    /* The entries whose keys equal query but for letter case; failing that,
     * those that differ from it by one edit (a character inserted, replaced
     * or removed, or two neighbours exchanged), paged as FindWildcard.
     * -1 as for FindWildcard, and on IP-address dictionaries. */
    virtual int32_t FindSimilar(const lex_char* query, uint32_t start, int32_t direction,
                                int32_t* count, uint32_t* indexes) = 0;
    /* Up to *count indexes next to start in direction (start itself is not
     * one of them), ascending; *count becomes the number written (0 at
     * either end). -1 as for FindWildcard. */
    virtual int32_t GetNeighbours(uint32_t start, int32_t direction, int32_t* count,
                                  uint32_t* indexes) = 0;
    /* The dictionary's user data block: *out receives a buffer of
     * GetUserDataSize bytes. With no user data the result is 0 and *out is
     * left as it was (set it to null first). A block that cannot be read
     * is handed out as zeros. -1 nothing open; -2 out of memory. */
    virtual int32_t GetUserData(void** out) = 0;
    /* Slots 4 to 11 store one value of the open dictionary through out
     * (which must not be null). -1: nothing open, or out null. */
    virtual int32_t GetUserDataSize(uint32_t* out) = 0;  /* bytes */
    virtual int32_t GetMaxEntrySize(uint32_t* out) = 0;  /* bytes of the largest entry */
    virtual int32_t GetMaxKeyLength(uint32_t* out) = 0;  /* UTF-16 units of the longest key */
    virtual int32_t GetEntryCount(uint32_t* out) = 0;
    virtual int32_t GetExtra(uint32_t* out) = 0;         /* a value of the dictionary's maker */
    virtual int32_t GetCollationMode(uint32_t* out) = 0;
    /* The version in the low 16 bits, the sub-version in the high 16 bits
     * (0x00000101 for an IP-address dictionary). */
    virtual int32_t GetVersion(uint32_t* out) = 0;
    virtual int32_t GetStoreId(uint32_t* out) = 0;
    /* Entry index: *out receives a buffer of headRoom + S + tailRoom bytes
     * with the entry's S bytes at offset headRoom; the room before and after
     * is the caller's (not cleared), for framing the entry without a copy.
     * *total receives headRoom + S + tailRoom and *tag the entry's tag (each
     * when not null), also when out is null. On an IP-address dictionary S
     * includes 32 bytes of room for the address text.
     * -1 nothing open; -2 no such entry, a damaged entry, out of memory, or a
     * total past 4 GiB (no buffer is handed out); -3 out null (total and tag
     * are stored). */
    virtual int32_t GetEntry(uint32_t index, uint32_t* tag, uint32_t* total, uint32_t headRoom,
                             uint32_t tailRoom, void** out) = 0;
    /* Entry index's key: *out receives a NUL-terminated UTF-16 buffer. With
     * out null the result is 0 and nothing is handed out.
     * -3 nothing open; -1 no such entry or a damaged key; -2 out of memory. */
    virtual int32_t GetKey(uint32_t index, lex_char** out) = 0;
    /* The entry for key (NUL-terminated): *index receives its index, *match
     * how it matched (LEXSTORE_MATCH_*); both pointers must be valid. A
     * compiled dictionary ignores the case of A-Z only.
     * On an IP-address dictionary key is a dotted IPv4 address or a host
     * name, and Find overwrites it with the start of the range looked up, in
     * decimal (up to 10 digits and the terminator): key must be a writable
     * buffer of at least 11 units, and as long as the text it holds.
     * -3 nothing open; -1 not found (a probe past every key of an updatable
     * store, an IP address before the first range or one that cannot be
     * read or resolved) or a damaged file. */
    virtual int32_t Find(lex_char* key, uint32_t* index, uint32_t* match) = 0;
    /* Closes the open dictionary; 0 when nothing is open. -1 when closing
     * reported an error (the object is closed all the same). */
    virtual int32_t Close() = 0;
    /* Opens path (NUL-terminated): with LEXSTORE_ACCESS_READ as a compiled
     * dictionary or else as an updatable store (read-only); other access
     * values open an updatable store with those rights. On an object that is
     * already open it does nothing and returns 0.
     * -1 only for a read-only request whose path is missing or a folder. A
     * file that cannot be opened also returns 0: IsOpen tells. */
    virtual int32_t Open(const lex_char* path, uint32_t access) = 0;
    /* 1 when a dictionary is open, else 0. */
    virtual int32_t IsOpen() = 0;
    /* Releases a buffer handed out by GetUserData, GetEntry or GetKey; null
     * is ignored. */
    virtual void FreeBuffer(void* buffer) = 0;
    virtual int32_t Reserved1() = 0; /* 0, does nothing */
    virtual int32_t Reserved2() = 0; /* 0, does nothing */

protected:
    /* Objects are released by the library's last Uninitialize, never by the host. */
    ~ILexStore() = default;
};

extern "C" {
#else
typedef struct ILexStore ILexStore;
#endif

/* Counts a user of the library; returns 0. Not needed before GetService. */
LEXSTORE_EXPORT int32_t Initialize(void);
/* Returns 0. The call that brings the count of Initialize calls back to 0
 * closes and releases every object GetService handed out; without a
 * matching Initialize it does nothing. */
LEXSTORE_EXPORT int32_t Uninitialize(void);
/* *out receives a new, closed store object. -2 out null; -1 out of memory. */
LEXSTORE_EXPORT int32_t GetService(ILexStore** out);

/* Function types for hosts that load the library at run time. */
typedef int32_t (*LexStoreInitializeFn)(void);
typedef int32_t (*LexStoreUninitializeFn)(void);
typedef int32_t (*LexStoreGetServiceFn)(ILexStore** out);

#ifdef __cplusplus
}
#endif

#endif /* LEXSTORE_H */
