# The ThreadSanitizer build (CMAKE_BUILD_TYPE=Tsan, run by scripts/tsan): only the tests that
# interpret PDF pages on the worker pool, in an executable of their own, so that the build stays
# small. It links the oneTBB named by TBB_DIR, which must be built with ThreadSanitizer.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Tsan")
  return()
endif()
if(NOT TBB_DIR OR TBB_DIR MATCHES "^/usr/")
  message(FATAL_ERROR "The Tsan build needs TBB_DIR set to a oneTBB built with ThreadSanitizer "
                      "(scripts/tsan builds one); the system's oneTBB makes its own hand-offs look like races.")
endif()
add_executable(pagera_tsan_tests
  ${CMAKE_SOURCE_DIR}/tests/pdf/pdf_import_ahead_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/pdf/pdf_import_page_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/pdf/pdf_import_png_join_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/pdf/pdf_import_pool_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/pdf/pdf_import_project_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/pdf/pdf_import_repeat_test.cpp)
target_include_directories(pagera_tsan_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(pagera_tsan_tests PRIVATE pagera_core TBB::tbb GTest::gtest GTest::gtest_main
  PkgConfig::CAIRO PkgConfig::FREETYPE PkgConfig::HARFBUZZ PkgConfig::ICU PkgConfig::PNG JPEG::JPEG ZLIB::ZLIB
  PkgConfig::TIFF PkgConfig::TURBOJPEG PkgConfig::QPDF PkgConfig::HARFBUZZ_SUBSET pugixml::pugixml)
