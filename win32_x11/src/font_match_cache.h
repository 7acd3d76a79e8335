// The faces fontconfig chose for earlier requests, kept in a file between
// runs so that a start-up need not parse fontconfig's configuration again
// while nothing the choice rests on has changed (font_match_cache.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "font_face.h"

namespace w32x {

// What a request's match rests on: the face name, pitch and family, weight
// and slant, as one line of text.
std::string match_key(const LOGFONTW&);

// The file the matches are kept in; empty without a home or cache
// directory.
std::string match_cache_path();

// The recorded match for `key`, if the file holds one and everything it was
// made from (fontconfig's version and environment, its configuration files,
// the font directories, the face's file) is as it was then.
bool cached_match(const std::string& path, const std::string& key, FaceMatch& out);

// Records a match made just now, with fontconfig initialised, beside the
// still valid matches of the file. Failures to write are ignored: the next
// run matches through fontconfig again.
void record_match(const std::string& path, const std::string& key, const FaceMatch&);

}  // namespace w32x
