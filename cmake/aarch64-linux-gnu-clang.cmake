# Cross build for 64-bit Arm Linux with clang, on the libraries and the linker
# of Debian's GNU cross toolchain (g++-aarch64-linux-gnu); otherwise as that
# toolchain's build: linked statically, its tests under qemu-aarch64.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
