// The application object of the interface benchmarks, over generated pages.
#pragma once

#include "app.h"
#include "tools/body.h"

namespace bench_app {

// The application's pages become those of a generated page list.
inline void take_pages(app::App& a, body::PageList generated) {
    a.pages.clear();
    for (document::Document& d : generated.pages()) a.pages.emplace_back(std::move(d));
}

}  // namespace bench_app
