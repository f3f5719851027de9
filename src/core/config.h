#pragma once

// The configuration module: "config.json" and its records, the store (paths, load, save,
// accounts), library folders and the catalog helpers.

#include "core/config/file.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/content/catalog.h"
