// lexd's settings: from the command line or a configuration file, one
// setting a line:
//
//   listen 127.0.0.1:2628     address and port
//   threads 4                 worker threads
//   max-connections 200       clients served at once; more are turned away
//   idle-timeout 300          seconds a client may stay silent, or not read
//   max-answer-octets 4194304 a bound on one answer's size
//   max-matches 5000          headwords one database gives to a MATCH
//   dictionary PATH           a compiled dictionary or a store
//   folder PATH               every dictionary and store in a folder
//
// Blank lines and lines starting with '#' are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lexd {

struct Settings {
    std::string address = "127.0.0.1";
    uint16_t port = 2628;
    unsigned threads = 4;
    size_t maxConnections = 200;
    unsigned idleSeconds = 300;
    size_t maxAnswerOctets = 4 << 20;
    size_t maxMatches = 5000;
    std::vector<std::string> dictionaries;  // files, or folders to look through
};

// ADDRESS:PORT (an IPv6 address in brackets); false with error set.
bool ParseListen(const std::string& text, Settings* settings, std::string* error);

// Reads a configuration file into settings; false with one message per
// faulty line ("FILE:LINE: what is wrong").
bool ReadSettingsFile(const std::string& path, Settings* settings, std::vector<std::string>* errors);

struct DictionaryFile {
    std::string path;
    bool inFolder = false;  // found in a folder, where other files may lie too
};

// The dictionary files the settings name: each file as it is, and a
// folder's files (by name) that are not an updatable store's index.
std::vector<DictionaryFile> DictionaryFiles(const Settings& settings, std::vector<std::string>* errors);

}  // namespace lexd
