/* Looks a word up in a lexstore dictionary through the C interface and
 * prints its entry; when there is none, the words one edit away.
 * Usage: lookup DICTIONARY WORD (both UTF-8). Exit 0 found, 1 not found,
 * 2 the dictionary cannot be used. */
#include <lexstore_c.h>

#include <stdio.h>

int main(int argc, char** argv) {
    lexstore_dictionary* dictionary = NULL;
    uint32_t index = 0;
    int found = 0;
    int status;
    if (argc != 3) {
        fprintf(stderr, "usage: lookup DICTIONARY WORD\n");
        return 2;
    }
    status = lexstore_open(argv[1], &dictionary);
    if (status != LEXSTORE_OK) {
        fprintf(stderr, "lookup: %s: %s\n", argv[1], lexstore_status_text(status));
        return 2;
    }
    status = lexstore_find(dictionary, argv[2], &index, &found);
    if (status == LEXSTORE_OK && found != LEXSTORE_FOUND_NEAREST) {
        char* key = NULL;
        char* text = NULL;
        if (lexstore_key(dictionary, index, &key) == LEXSTORE_OK &&
            lexstore_entry(dictionary, index, &text, NULL) == LEXSTORE_OK) {
            printf("%s: %s\n", key, text);
        }
        lexstore_free(key);
        lexstore_free(text);
    } else {
        uint32_t similar[10];
        size_t count = 0;
        size_t i;
        printf("no entry for %s", argv[2]);
        if (lexstore_similar(dictionary, argv[2], 0, 1, similar, 10, &count) == LEXSTORE_OK) {
            for (i = 0; i < count; ++i) {
                char* key = NULL;
                if (lexstore_key(dictionary, similar[i], &key) == LEXSTORE_OK) printf("%s %s", i == 0 ? "; similar:" : ",", key);
                lexstore_free(key);
            }
        }
        printf("\n");
        found = LEXSTORE_FOUND_NEAREST;
    }
    lexstore_close(dictionary);
    return found == LEXSTORE_FOUND_NEAREST ? 1 : 0;
}
