#pragma once

#include "dorsk/base/file.h"
#include "dorsk/models/catalog.h"

namespace dorsk::models {

/// A model that is ready to be loaded.
struct ResolvedModel {
  CatalogModel model;
  Path dir;
  /// The files have whatever names the user gave them, and are told apart by their order: the
  /// graphs (encoder, decoder, joiner), then the token list.
  bool imported = false;
};

}  // namespace dorsk::models
