# ONNX Runtime comes from the cache that scripts/setup fills (the npm packages named there).
set(ORAVEL_CACHE "$ENV{ORAVEL_CACHE}")
if(NOT ORAVEL_CACHE)
  set(ORAVEL_CACHE "$ENV{HOME}/.cache/oravel")
endif()
set(ONNXRUNTIME_ROOT "${ORAVEL_CACHE}/onnxruntime-1.30.0" CACHE PATH "ONNX Runtime library and headers")
find_library(ONNXRUNTIME_LIBRARY NAMES onnxruntime libonnxruntime.so.1 PATHS "${ONNXRUNTIME_ROOT}/lib" NO_DEFAULT_PATH)
find_path(ONNXRUNTIME_INCLUDE_DIR onnxruntime_cxx_api.h PATHS "${ONNXRUNTIME_ROOT}/include" NO_DEFAULT_PATH)
if(NOT ONNXRUNTIME_LIBRARY OR NOT ONNXRUNTIME_INCLUDE_DIR)
  message(FATAL_ERROR "ONNX Runtime not found under ${ONNXRUNTIME_ROOT}; run scripts/setup first.")
endif()
add_library(onnxruntime::onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime::onnxruntime PROPERTIES
  IMPORTED_LOCATION "${ONNXRUNTIME_ROOT}/lib/libonnxruntime.so.1"
  IMPORTED_SONAME "libonnxruntime.so.1"
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ONNXRUNTIME_INCLUDE_DIR}"
  INTERFACE_INCLUDE_DIRECTORIES "${ONNXRUNTIME_INCLUDE_DIR}")
# The library lives outside the build tree; binaries find it through their RPATH.
set(CMAKE_BUILD_RPATH "${ONNXRUNTIME_ROOT}/lib")
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib;${ONNXRUNTIME_ROOT}/lib")

# The headers come from another package than the library (scripts/setup), of their own API version.
# The C++ API asks the library for that version at its first use and finds nothing where the library
# does not serve it: a build that starts and then fails in every model call. Checked here instead,
# again whenever the headers or the library change.
file(TIMESTAMP "${ONNXRUNTIME_INCLUDE_DIR}/onnxruntime_c_api.h" ort_headers_time)
file(TIMESTAMP "${ONNXRUNTIME_LIBRARY}" ort_library_time)
set(ort_pair "${ONNXRUNTIME_INCLUDE_DIR} ${ort_headers_time} ${ONNXRUNTIME_LIBRARY} ${ort_library_time}")
if(NOT ORAVEL_ORT_API_CHECKED STREQUAL ort_pair)
  unset(ORT_API_SERVED CACHE)
  unset(ORT_API_COMPILED CACHE)
  try_run(ORT_API_SERVED ORT_API_COMPILED
    SOURCE_FROM_CONTENT onnxruntime_api_check.cpp [=[
#include <onnxruntime_c_api.h>
#include <cstdio>
int main() {
    const OrtApiBase* base = OrtGetApiBase();
    std::printf("API version %d, library %s", ORT_API_VERSION, base->GetVersionString());
    return base->GetApi(ORT_API_VERSION) ? 0 : 1;
}
]=]
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${ONNXRUNTIME_INCLUDE_DIR}"
    LINK_LIBRARIES "${ONNXRUNTIME_LIBRARY}"
    LINK_OPTIONS "-Wl,-rpath,${ONNXRUNTIME_ROOT}/lib"
    COMPILE_OUTPUT_VARIABLE ort_compile_output
    RUN_OUTPUT_VARIABLE ort_run_output)
  if(NOT ORT_API_COMPILED)
    message(FATAL_ERROR "The ONNX Runtime headers in ${ONNXRUNTIME_INCLUDE_DIR} do not build against "
                        "${ONNXRUNTIME_LIBRARY}:\n${ort_compile_output}")
  endif()
  if(NOT ORT_API_SERVED EQUAL 0)
    message(FATAL_ERROR "The ONNX Runtime headers in ${ONNXRUNTIME_INCLUDE_DIR} ask for an API version that "
                        "${ONNXRUNTIME_LIBRARY} does not serve (${ort_run_output}); run scripts/setup.")
  endif()
  message(STATUS "ONNX Runtime: ${ort_run_output}, served")
  set(ORAVEL_ORT_API_CHECKED "${ort_pair}" CACHE INTERNAL "The ONNX Runtime headers and library last checked")
endif()
