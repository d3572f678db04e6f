# Hyphenation dictionaries compiled into pagera_core: the hyph-utf8 pattern
# files that scripts/fetch-hyph unpacks from Debian's texlive-lang-* packages
# become one generated source, so nothing is read at run time.
set(PAGERA_HYPH_LANGS en-us en-gb fr de-1996 es it pt nl ru pl sv nb nn tr uk hu ro fi hr bg is et
    lt la da cs sk el-monoton ca)
set(PAGERA_HYPH_DIR "" CACHE PATH "Folder with the hyph-utf8 pattern files (scripts/fetch-hyph)")

function(pagera_hyph_missing dir out)
  set(missing "")
  if(NOT EXISTS "${dir}/hyphen.cnf")
    list(APPEND missing hyphen.cnf)
  endif()
  foreach(l ${PAGERA_HYPH_LANGS})
    if(NOT EXISTS "${dir}/hyph-${l}.pat.txt")
      list(APPEND missing hyph-${l}.pat.txt)
    endif()
  endforeach()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

set(_hyph_dir "")
set(_hyph_candidates "${PAGERA_HYPH_DIR}" /var/cache/pagera/hyph-utf8)
if(DEFINED ENV{XDG_CACHE_HOME})
  list(APPEND _hyph_candidates "$ENV{XDG_CACHE_HOME}/pagera/hyph-utf8")
elseif(DEFINED ENV{HOME})
  list(APPEND _hyph_candidates "$ENV{HOME}/.cache/pagera/hyph-utf8")
endif()
list(APPEND _hyph_candidates "${CMAKE_BINARY_DIR}/hyph-utf8")
foreach(dir ${_hyph_candidates})
  if(dir)
    pagera_hyph_missing("${dir}" _missing)
    if(NOT _missing)
      set(_hyph_dir "${dir}")
      break()
    endif()
  endif()
endforeach()
if(NOT _hyph_dir)
  message(STATUS "Hyphenation patterns not found; fetching them into ${CMAKE_BINARY_DIR}/hyph-utf8")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-hyph ${CMAKE_BINARY_DIR}/hyph-utf8
                  RESULT_VARIABLE _fetch_rc)
  pagera_hyph_missing("${CMAKE_BINARY_DIR}/hyph-utf8" _missing)
  if(_fetch_rc OR _missing)
    message(FATAL_ERROR "Hyphenation dictionaries missing (${_missing}). Run scripts/install-deps, "
                        "or scripts/fetch-hyph DIR and configure with -DPAGERA_HYPH_DIR=DIR.")
  endif()
  set(_hyph_dir "${CMAKE_BINARY_DIR}/hyph-utf8")
endif()
message(STATUS "Hyphenation patterns: ${_hyph_dir}")

set(_hyph_inputs "${_hyph_dir}/hyphen.cnf")
foreach(l ${PAGERA_HYPH_LANGS})
  list(APPEND _hyph_inputs "${_hyph_dir}/hyph-${l}.pat.txt")
  if(EXISTS "${_hyph_dir}/hyph-${l}.hyp.txt")
    list(APPEND _hyph_inputs "${_hyph_dir}/hyph-${l}.hyp.txt")
  endif()
endforeach()
# Generated at configure time, so that every target made from the core sources
# (the library, the fuzzing build) can compile it; a changed pattern file or
# script re-runs the configuration.
set(_hyph_out "${CMAKE_BINARY_DIR}/generated/hyphen_data.cpp")
execute_process(
  COMMAND ${CMAKE_COMMAND} "-DDIR=${_hyph_dir}" "-DLANGS=${PAGERA_HYPH_LANGS}" "-DOUT=${_hyph_out}"
          -P ${CMAKE_SOURCE_DIR}/cmake/hyph_embed.cmake
  RESULT_VARIABLE _embed_rc)
if(_embed_rc)
  message(FATAL_ERROR "Embedding the hyphenation dictionaries failed")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_hyph_inputs}
             ${CMAKE_SOURCE_DIR}/cmake/hyph_embed.cmake)
target_sources(pagera_core PRIVATE "${_hyph_out}")
list(APPEND CORE_SOURCES "${_hyph_out}")
