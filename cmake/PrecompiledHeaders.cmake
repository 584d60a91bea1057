# The outside headers that the project's files parse over and over,
# precompiled once for the libraries and once for the test programs: the
# standard library's and the toolkit's common headers (most files that use
# the toolkit reach these through the project's own headers), and for the
# tests the test framework. Only outside headers, so that a change to a
# project header still rebuilds only the files that include it. A file must
# still include what it uses: a build with CMAKE_DISABLE_PRECOMPILE_HEADERS
# skips these.
set(PAVO_PROGRAM_HEADERS
  <algorithm>
  <atomic>
  <chrono>
  <cmath>
  <cstdint>
  <cstdlib>
  <cstring>
  <filesystem>
  <fstream>
  <functional>
  <map>
  <memory>
  <mutex>
  <set>
  <string>
  <thread>
  <vector>
  <wx/app.h>
  <wx/bitmap.h>
  <wx/datetime.h>
  <wx/frame.h>
  <wx/image.h>
  <wx/intl.h>
  <wx/log.h>
  <wx/string.h>
  <wx/thread.h>
  <wx/utils.h>
  <wx/variant.h>
  <wx/window.h>
  <wx/xrc/xmlres.h>)
set(PAVO_TEST_HEADERS <gtest/gtest.h> ${PAVO_PROGRAM_HEADERS})
