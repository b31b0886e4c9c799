# shellcheck shell=sh
# project_version TOP: the version that the project's CMakeLists.txt in the folder TOP gives,
# as its project() command has it; nothing where it gives none. The one reader of the version
# outside CMake: the release and CI source this file.
project_version() {
	sed -n '/^project(/,/)/s/^ *VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt"
}
