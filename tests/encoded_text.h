// Text in legacy encodings for the text import tests, made with the system's converter.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace encoded_text {

// UTF-8 text converted to the named encoding; empty when the converter refuses it.
inline std::vector<std::uint8_t> in_encoding(const std::string& utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == iconv_t(-1)) return {};
    std::string in = utf8;
    std::vector<std::uint8_t> out(in.size() * 4 + 4);
    char* ip = in.data();
    char* op = reinterpret_cast<char*>(out.data());
    std::size_t il = in.size(), ol = out.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != std::size_t(-1);
    iconv_close(cd);
    if (!ok) return {};
    out.resize(out.size() - ol);
    return out;
}

// A Russian paragraph long enough for the character-set detector to be sure of it.
inline const std::string kRussian =
    "В начале было Слово, и Слово было у Бога, и Слово было Бог. Оно было в начале у Бога. Все через Него "
    "начало быть, и без Него ничто не начало быть, что начало быть. В Нем была жизнь, и жизнь была свет "
    "человеков. И свет во тьме светит, и тьма не объяла его. Был человек, посланный от Бога; имя ему Иоанн.\n";

}  // namespace encoded_text
