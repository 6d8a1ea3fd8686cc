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
