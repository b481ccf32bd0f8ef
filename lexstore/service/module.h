// Module state of the library: the reference count and the registry of every
// store object handed out. The exported functions call these.
#pragma once

#include "general/search_engine_general.h"
#include "service/lex_store.h"
#include "update/search_engine_update.h"

#include <cstddef>

namespace lexstore {

using LexStore = BasicLexStore<CSearchEngineGeneral, CSearchEngineUpdate>;

int32_t ModuleInitialize();
int32_t ModuleUninitialize();
int32_t ModuleGetService(ILexStore** out);

// For tests: how many objects the registry holds.
size_t RegisteredStoreCount();

}  // namespace lexstore
