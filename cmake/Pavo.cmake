# Helpers shared by every subsystem folder.

include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

# pavo_library(NAME [DEPS lib...]) builds the static library pavo_NAME from
# every .cpp file of the calling folder and of its family sub-folders; a
# sub-folder with a CMakeLists.txt of its own builds a library of its own and
# is left out. Adding a source file needs no edit here.
function(pavo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(own_list ${own_lists})
    get_filename_component(own_dir ${own_list} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${own_dir}/")
  endforeach()
  add_library(pavo_${name} STATIC ${sources})
  target_include_directories(pavo_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(pavo_${name} PUBLIC ${ARG_DEPS} ${wxWidgets_LIBRARIES} Threads::Threads)
  # The first library precompiles the common headers; the others, built with
  # the same flags, reuse them.
  get_property(headers_owner GLOBAL PROPERTY PAVO_LIBRARY_HEADERS_OWNER)
  if(headers_owner)
    target_precompile_headers(pavo_${name} REUSE_FROM ${headers_owner})
  else()
    target_precompile_headers(pavo_${name} PRIVATE ${PAVO_PROGRAM_HEADERS})
    set_property(GLOBAL PROPERTY PAVO_LIBRARY_HEADERS_OWNER pavo_${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY PAVO_LIBRARIES pavo_${name})
endfunction()

# Listing a program's tests starts it, and a window-test program first starts
# its own X server and the toolkit: seconds on a busy machine, more under a
# sanitizer. The limit only keeps a hung program from stopping the run.
if(PAVO_SANITIZE)
  set(PAVO_TEST_DISCOVERY_SECONDS 120)
else()
  set(PAVO_TEST_DISCOVERY_SECONDS 30)
endif()

# pavo_tests(SUBSYSTEM LIBS lib...) makes one test program per label from
# tests/SUBSYSTEM and its family sub-folders: files ending in GLTest.cpp are
# labelled gl, in X11Test.cpp x11, every other *Test.cpp unit. Each test case
# is its own ctest test.
function(pavo_tests subsystem)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB_RECURSE helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Fixture.cpp)
  set(gl "")
  set(x11 "")
  set(unit "")
  foreach(f ${all})
    if(f MATCHES "GLTest\\.cpp$")
      list(APPEND gl ${f})
    elseif(f MATCHES "X11Test\\.cpp$")
      list(APPEND x11 ${f})
    else()
      list(APPEND unit ${f})
    endif()
  endforeach()
  foreach(label unit gl x11)
    if(${label})
      set(exe ${subsystem}_${label}_tests)
      add_executable(${exe} ${${label}} ${helpers})
      if(label STREQUAL "x11")
        target_link_libraries(${exe} PRIVATE pavo_test_main_gui)
      else()
        target_link_libraries(${exe} PRIVATE pavo_test_main_cli)
      endif()
      target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
      target_precompile_headers(${exe} REUSE_FROM pavo_test_main_cli)
      if(TARGET pavo_sanitizer_options)
        target_link_libraries(${exe} PRIVATE pavo_sanitizer_options)
      endif()
      # Each x11 test runs on a virtual X server of its own, so that tests
      # run in parallel cannot overlap their windows and spoil each other's
      # read-backs; no other test may see a display.
      if(label STREQUAL "x11")
        set_target_properties(${exe} PROPERTIES
          CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/own-display)
        set(env "")
      else()
        set(env ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
      endif()
      gtest_discover_tests(${exe}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT ${PAVO_TEST_DISCOVERY_SECONDS}
        TEST_PREFIX "${subsystem}."
        PROPERTIES LABELS ${label} ${env}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    endif()
  endforeach()
endfunction()

# Test media are made at test time by the ffmpeg command and kept in the
# build folder (tests/support/TestMedia.h); tests and benchmarks link this.
find_program(PAVO_FFMPEG_COMMAND ffmpeg)
add_library(pavo_test_media INTERFACE)
target_compile_definitions(pavo_test_media INTERFACE PAVO_TEST_MEDIA_DIR="${CMAKE_BINARY_DIR}/test-media")
if(PAVO_FFMPEG_COMMAND)
  target_compile_definitions(pavo_test_media INTERFACE PAVO_FFMPEG_COMMAND="${PAVO_FFMPEG_COMMAND}")
endif()
