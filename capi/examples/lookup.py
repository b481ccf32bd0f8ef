#!/usr/bin/env python3
"""Looks a word up in a lexstore dictionary through the C interface, with
ctypes from the standard library, and prints its entry; when there is none,
the words one edit away.

Usage: lookup.py DICTIONARY WORD. Exit 0 found, 1 not found, 2 the
dictionary cannot be used. The library is the file LEXSTORE_C_LIBRARY
names, else liblexstore_c.so.1 as the system finds it."""
import ctypes
import os
import sys

lib = ctypes.CDLL(os.environ.get("LEXSTORE_C_LIBRARY", "liblexstore_c.so.1"))

OK, FOUND_NEAREST = 0, 2
lib.lexstore_status_text.restype = ctypes.c_char_p
lib.lexstore_status_text.argtypes = [ctypes.c_int]
lib.lexstore_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
lib.lexstore_close.argtypes = [ctypes.c_void_p]
lib.lexstore_find.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint32),
                              ctypes.POINTER(ctypes.c_int)]
lib.lexstore_key.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.POINTER(ctypes.c_void_p)]
lib.lexstore_entry.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.POINTER(ctypes.c_void_p),
                               ctypes.POINTER(ctypes.c_uint32)]
lib.lexstore_similar.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_int,
                                 ctypes.POINTER(ctypes.c_uint32), ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
lib.lexstore_free.argtypes = [ctypes.c_void_p]


def take_string(call, *arguments):
    """A string the library hands out, decoded and released with lexstore_free."""
    out = ctypes.c_void_p()
    status = call(*arguments, ctypes.byref(out))
    if status != OK:
        return None
    try:
        return ctypes.string_at(out).decode("utf-8")
    finally:
        lib.lexstore_free(out)


def main():
    if len(sys.argv) != 3:
        print("usage: lookup.py DICTIONARY WORD", file=sys.stderr)
        return 2
    path, word = sys.argv[1].encode("utf-8"), sys.argv[2].encode("utf-8")
    dictionary = ctypes.c_void_p()
    status = lib.lexstore_open(path, ctypes.byref(dictionary))
    if status != OK:
        print(f"lookup.py: {sys.argv[1]}: {lib.lexstore_status_text(status).decode()}", file=sys.stderr)
        return 2
    try:
        index, found = ctypes.c_uint32(), ctypes.c_int()
        if lib.lexstore_find(dictionary, word, ctypes.byref(index), ctypes.byref(found)) == OK \
                and found.value != FOUND_NEAREST:
            key = take_string(lib.lexstore_key, dictionary, index)
            text = take_string(lambda *a: lib.lexstore_entry(*a, None), dictionary, index)
            print(f"{key}: {text}")
            return 0
        similar = (ctypes.c_uint32 * 10)()
        count = ctypes.c_size_t()
        keys = []
        if lib.lexstore_similar(dictionary, word, 0, 1, similar, 10, ctypes.byref(count)) == OK:
            keys = [take_string(lib.lexstore_key, dictionary, similar[i]) for i in range(count.value)]
        print(f"no entry for {sys.argv[2]}" + ("; similar: " + ", ".join(keys) if keys else ""))
        return 1
    finally:
        lib.lexstore_close(dictionary)


if __name__ == "__main__":
    sys.exit(main())
