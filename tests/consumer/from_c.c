/* A C program built against an installed lexstore: the header compiles as C
 * and the module functions link. C reaches the store object's slots only
 * through a host's own table, so it stops at getting one.
 * Exit 0 when GetService handed out an object. */
#include <lexstore.h>

#include <stdio.h>

int main(void) {
    ILexStore* store = NULL;
    int32_t result;
    Initialize();
    result = GetService(&store);
    printf("GetService: %d, %s\n", (int)result, store != NULL ? "an object" : "no object");
    Uninitialize();
    return result == 0 && store != NULL ? 0 : 1;
}
