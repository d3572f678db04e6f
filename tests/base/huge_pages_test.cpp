/*
 * Checks that prefaulting memory backs the pages a range touches, leaves their contents alone and
 * reports failure. Mapping supplies untouched anonymous pages and asks the kernel through mincore
 * which of them are resident, so each expectation is a list of page indexes. The content test uses
 * an ordinary vector instead, since there only the bytes matter.
 */
#include "base/huge_pages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// Fresh anonymous pages, none of them backed until written or asked for.
struct Mapping {
    explicit Mapping(std::size_t pages) : size(pages * page_size()) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // MAP_FAILED is not a null pointer; turning it into one lets the destructor and the tests
        // check base alone.
        base = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
    }
    ~Mapping() {
        if (base) munmap(base, size);
    }
    std::vector<bool> resident() const {
        std::vector<unsigned char> v(size / page_size());
        std::vector<bool> out(v.size());
        // mincore fills one byte per page and defines only its lowest bit, so the other bits are
        // masked off.
        if (mincore(base, size, v.data()) == 0)
            for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i] & 1;
        return out;
    }
    std::uint8_t* base = nullptr;
    std::size_t size;
};

// The pages a range touches are backed, whole, and no others.
TEST(HugePages, PrefaultBacksEveryPageTheRangeTouches) {
    const std::size_t page = page_size();
    struct Case {
        const char* name;
        std::size_t offset, length;
        std::size_t first, last;  // pages expected backed: [first, last)
    };
    // The unaligned range starts 100 bytes into page 2 and ends 100 bytes into page 4, so pages 2,
    // 3 and 4 are expected: [2, 5).
    const Case cases[] = {
        {"whole pages", 2 * page, 3 * page, 2, 5},
        {"a range starting and ending inside pages", 2 * page + 100, 2 * page, 2, 5},
        {"one byte", 7 * page + 5, 1, 7, 8},
        {"the last byte of a page", 9 * page - 1, 1, 8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new mapping per case, so that pages backed by one case are not counted in the next.
        const Mapping m(12);
        ASSERT_NE(m.base, nullptr);
        if (!huge_pages::prefault(m.base + c.offset, c.length)) GTEST_SKIP() << "the kernel does not back pages ahead";
        const std::vector<bool> resident = m.resident();
        for (std::size_t i = 0; i < resident.size(); ++i)
            EXPECT_EQ(resident[i], i >= c.first && i < c.last) << "page " << i;
    }
}

TEST(HugePages, PrefaultKeepsWhatThePagesHold) {
    std::vector<std::uint8_t> bytes(std::size_t{3} << 20);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    const std::vector<std::uint8_t> before = bytes;
    (void)huge_pages::prefault(bytes.data() + 3, bytes.size() - 10);
    EXPECT_EQ(bytes, before);
}

TEST(HugePages, PrefaultSaysWhenNothingWasBacked) {
    const std::size_t page = page_size();
    EXPECT_FALSE(huge_pages::prefault(nullptr, page));
    const Mapping m(4);
    ASSERT_NE(m.base, nullptr);
    EXPECT_FALSE(huge_pages::prefault(m.base, 0));
    // Must run before the mprotect below, while no page has been touched: an empty range backs
    // nothing.
    EXPECT_EQ(m.resident(), std::vector<bool>(4, false));
    // A range running into pages that cannot be written.
    ASSERT_EQ(mprotect(m.base + 2 * page, 2 * page, PROT_NONE), 0);
    // The first two pages are still writable, yet a range that cannot be backed in full has to
    // report false.
    EXPECT_FALSE(huge_pages::prefault(m.base, 4 * page));
}

}  // namespace
