// Defines json::Codec<T> of a record or unit-enumeration type from its field
// or name table. Only for the file_io_*.cpp files that hold the tables.
#pragma once

#include "file/json.h"

#define PAGERA_ENUM_CODEC(T, NAMES)                            \
    bool json::Codec<T>::read(json::Reader& r, T& out) {       \
        return json::UnitEnumCodec<T, NAMES>::read(r, out);    \
    }                                                          \
    void json::Codec<T>::write(json::Writer& w, const T& in) { \
        json::UnitEnumCodec<T, NAMES>::write(w, in);           \
    }
#define PAGERA_RECORD_CODEC(T, REC)                            \
    bool json::Codec<T>::read(json::Reader& r, T& out) {       \
        return json::RecordCodec<T, REC>::read(r, out);        \
    }                                                          \
    void json::Codec<T>::write(json::Writer& w, const T& in) { \
        json::RecordCodec<T, REC>::write(w, in);               \
    }
