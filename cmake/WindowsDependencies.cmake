# Dependencies of the Windows cross build, all from Debian: header-only
# libraries are taken from the build machine's headers (copied on their own so
# that no Linux system header is seen), Dear ImGui, GoogleTest and Google
# Benchmark are built from Debian's sources.

set(FENDRAKE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "Debian's GoogleTest source")

set(header_root ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir fmt CLI nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing; run scripts/install-windows-deps.sh")
  endif()
  file(COPY /usr/include/${dir} DESTINATION ${header_root})
endforeach()

add_library(fmt_header_only INTERFACE)
target_include_directories(fmt_header_only SYSTEM INTERFACE ${header_root})
target_compile_definitions(fmt_header_only INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS fmt_header_only)

add_library(cli11_headers INTERFACE)
target_include_directories(cli11_headers SYSTEM INTERFACE ${header_root})
add_library(CLI11::CLI11 ALIAS cli11_headers)

add_library(json_headers INTERFACE)
target_include_directories(json_headers SYSTEM INTERFACE ${header_root})
add_library(nlohmann_json::nlohmann_json ALIAS json_headers)

include(${CMAKE_CURRENT_LIST_DIR}/ImGuiSource.cmake)
# Dear ImGui brings its own copy of the font code here.
add_library(stb_none INTERFACE)
add_library(PkgConfig::stb ALIAS stb_none)
# The mask tool writes its PNG with stb_image_write alone, header-only.
file(COPY /usr/include/stb/stb_image_write.h DESTINATION ${header_root}/stb)
add_library(stb_image_write_headers INTERFACE)
target_include_directories(stb_image_write_headers SYSTEM INTERFACE ${header_root}/stb)

# xxHash, header-only: the digest of a mask file's bytes.
file(COPY /usr/include/xxhash.h DESTINATION ${header_root}/xxhash)
add_library(xxhash_headers INTERFACE)
target_include_directories(xxhash_headers SYSTEM INTERFACE ${header_root}/xxhash)

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${FENDRAKE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

if(FENDRAKE_BUILD_BENCH)
  set(FENDRAKE_BENCHMARK_SOURCE_DIR ${PROJECT_SOURCE_DIR}/.deps/benchmark CACHE PATH "Debian's Google Benchmark source")
  if(NOT EXISTS ${FENDRAKE_BENCHMARK_SOURCE_DIR}/include/benchmark/benchmark.h)
    message(FATAL_ERROR "Google Benchmark's source is missing; run scripts/install-windows-deps.sh")
  endif()
  set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_ENABLE_GTEST_TESTS OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_INSTALL_DOCS OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "" FORCE)
  # Debian's source does not read its version from git; its build passes it, as here.
  set(GIT_VERSION 1.7.1)
  add_subdirectory(${FENDRAKE_BENCHMARK_SOURCE_DIR} ${CMAKE_BINARY_DIR}/benchmark EXCLUDE_FROM_ALL)
endif()
