/*
 * lexstore_c: the dictionary engines for programs in C and other languages
 * that call C (Python's ctypes among them). A dictionary is an opaque
 * handle; every string in and out is UTF-8 and NUL-terminated; every
 * function returns LEXSTORE_OK or a negative status, which
 * lexstore_status_text names. Whatever a function hands out (keys, entry
 * texts) belongs to the caller and is released with lexstore_free.
 *
 * A handle is used by one thread at a time; different handles, even on the
 * same file, may be used by different threads at once.
 */
#ifndef LEXSTORE_C_H
#define LEXSTORE_C_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(LEXSTORE_C_BUILDING)
#define LEXSTORE_C_API __declspec(dllexport)
#elif defined(LEXSTORE_C_BUILDING)
#define LEXSTORE_C_API __attribute__((visibility("default")))
#else
#define LEXSTORE_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. */
#define LEXSTORE_OK 0
#define LEXSTORE_ERROR_ARGUMENT (-1)    /* a null pointer, bad UTF-8, a bad direction or count */
#define LEXSTORE_ERROR_NOT_FOUND (-2)   /* no such word (or address) */
#define LEXSTORE_ERROR_BAD_INDEX (-3)   /* no entry of that index */
#define LEXSTORE_ERROR_NO_FILE (-4)     /* the path names no file, or a folder */
#define LEXSTORE_ERROR_NOT_DICTIONARY (-5) /* a file that is no dictionary or store, or a damaged one */
#define LEXSTORE_ERROR_IO (-6)          /* the file cannot be read */
#define LEXSTORE_ERROR_NO_MEMORY (-7)
#define LEXSTORE_ERROR_UNSUPPORTED (-8) /* not offered by this kind of dictionary */

/* How the entry lexstore_find reports relates to the word. */
#define LEXSTORE_FOUND_EXACT 0          /* a key equal to the word */
#define LEXSTORE_FOUND_IGNORING_CASE 1  /* a key equal but for letter case */
#define LEXSTORE_FOUND_NEAREST 2        /* no equal key: the first key after the word */

typedef struct lexstore_dictionary lexstore_dictionary;

/* What a dictionary's header says about it. */
typedef struct lexstore_info {
    uint32_t store_id;
    uint32_t version;        /* the version in the low 16 bits, the sub-version in the high */
    uint32_t collation_mode;
    uint32_t extra;
    uint32_t entry_count;    /* entries are numbered 0 .. entry_count - 1 in key order */
    uint32_t max_key_length; /* UTF-16 units of the longest key */
    uint32_t max_entry_size; /* bytes of the largest entry as stored */
    uint32_t user_data_size; /* bytes */
} lexstore_info;

/* A text for a status, in English; never null (an unknown status has one
 * too). Not to be freed. */
LEXSTORE_C_API const char* lexstore_status_text(int status);

/* Opens a compiled dictionary, or an updatable store read-only, at path.
 * *out receives the handle (null on failure). */
LEXSTORE_C_API int lexstore_open(const char* path, lexstore_dictionary** out);
/* Closes a handle; null is ignored. */
LEXSTORE_C_API void lexstore_close(lexstore_dictionary* dictionary);

/* The entry for word: *index receives its index and *found how it matched
 * (LEXSTORE_FOUND_*). A word after every key of a store gives
 * LEXSTORE_ERROR_NOT_FOUND. On an IP-address dictionary word is a dotted
 * address or a host name. */
LEXSTORE_C_API int lexstore_find(lexstore_dictionary* dictionary, const char* word,
                                 uint32_t* index, int* found);
/* Entry index's key: *key receives a string to free with lexstore_free. */
LEXSTORE_C_API int lexstore_key(lexstore_dictionary* dictionary, uint32_t index, char** key);
/* Entry index's text: *text receives a string to free with lexstore_free,
 * *tag (when not null) the entry's tag. */
LEXSTORE_C_API int lexstore_entry(lexstore_dictionary* dictionary, uint32_t index, char** text,
                                  uint32_t* tag);

/* The lists below write up to capacity entry indexes, ascending, into
 * indexes and their number through *count. A direction is -1 (towards lower
 * indexes) or +1. */

/* The entries next to start in direction (start itself is not one). */
LEXSTORE_C_API int lexstore_neighbours(lexstore_dictionary* dictionary, uint32_t start, int direction,
                                       uint32_t* indexes, size_t capacity, size_t* count);
/* The entries whose keys match pattern ('*' any run of characters, '?' one
 * character; letter case ignored), a page at a time: a first page is start
 * 0 with +1; the next passes the last index of the previous page. */
LEXSTORE_C_API int lexstore_wildcard(lexstore_dictionary* dictionary, const char* pattern, uint32_t start,
                                     int direction, uint32_t* indexes, size_t capacity, size_t* count);
/* The entries whose keys equal word but for letter case; failing that, those
 * one edit away (a character inserted, replaced or removed, or two
 * neighbours exchanged), paged as lexstore_wildcard. */
LEXSTORE_C_API int lexstore_similar(lexstore_dictionary* dictionary, const char* word, uint32_t start,
                                    int direction, uint32_t* indexes, size_t capacity, size_t* count);

/* The dictionary's header information. */
LEXSTORE_C_API int lexstore_get_info(lexstore_dictionary* dictionary, lexstore_info* info);
/* The dictionary's user data, as its maker stored it: *data receives a
 * buffer to free with lexstore_free (null when there is none) and *size its
 * length in bytes. */
LEXSTORE_C_API int lexstore_user_data(lexstore_dictionary* dictionary, void** data, size_t* size);

/* Releases a string a function handed out; null is ignored. */
LEXSTORE_C_API void lexstore_free(void* memory);

#ifdef __cplusplus
}
#endif

#endif /* LEXSTORE_C_H */
