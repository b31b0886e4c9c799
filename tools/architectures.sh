#!/bin/sh
# Writes the presets of every cross-built Debian architecture, from its row of
# cmake/architectures.txt, to cmake/presets/linux.json, which CMakePresets.json includes: for
# each, linux-ARCH's configure, build, test, package and workflow presets, and
# linux-ARCH-deb-checks, the checks of the .deb it makes. Run it after a change to the table,
# and commit what it writes; the test build.linux_presets fails while the two differ.
#
# usage: sh tools/architectures.sh [OUTPUT]    (OUTPUT: cmake/presets/linux.json where unset)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$top/cmake/presets/linux.json}
[ $# -le 1 ] || {
	echo 'usage: sh tools/architectures.sh [OUTPUT]' >&2
	exit 2
}

# The cross rows, in the table's order: every row but the build machine's own (plain g++).
awk '!/^#/ && NF && $9 != "g++"' "$top/cmake/architectures.txt" | awk '
	# list KIND ENTRY...: one of the file'"'"'s lists of presets, each entry on a line.
	function list(kind, entries, last) {
		printf "  \"%s\": [\n%s\n  ]%s\n", kind, entries, last ? "" : ","
	}
	function add(entries, entry) {
		return entries == "" ? entry : entries ",\n" entry
	}
	{
		n = "linux-" $1
		configure = add(configure, sprintf("    {\n      \"name\": \"%s\",\n" \
			"      \"displayName\": \"Linux on Debian %s (%s), cross-built, tested under %s\",\n" \
			"      \"inherits\": \"linux-cross\",\n" \
			"      \"cacheVariables\": {\"MATRIX_MAX_DEBIAN_ARCH\": \"%s\"}\n    }", n, $1, $2, $4, $1))
		build = add(build, sprintf("    {\"name\": \"%s\", \"configurePreset\": \"%s\"}", n, n))
		test = add(test, sprintf("    {\"name\": \"%s\", \"inherits\": \"unpackaged\", \"configurePreset\": \"%s\"},\n" \
			"    {\"name\": \"%s-deb-checks\", \"inherits\": \"packaged\", \"configurePreset\": \"%s\"}", n, n, n, n))
		package = add(package, sprintf("    {\"name\": \"%s\", \"configurePreset\": \"%s\"}", n, n))
		workflow = add(workflow, sprintf("    {\n      \"name\": \"%s\",\n      \"steps\": [\n" \
			"        {\"type\": \"configure\", \"name\": \"%s\"},\n" \
			"        {\"type\": \"build\", \"name\": \"%s\"},\n" \
			"        {\"type\": \"test\", \"name\": \"%s\"},\n" \
			"        {\"type\": \"package\", \"name\": \"%s\"},\n" \
			"        {\"type\": \"test\", \"name\": \"%s-deb-checks\"}\n      ]\n    }", n, n, n, n, n, n))
	}
	END {
		if (NR == 0) {
			print "architectures.sh: cmake/architectures.txt has no cross row" > "/dev/stderr"
			exit 1
		}
		print "{"
		print "  \"version\": 6,"
		print "  \"include\": [\"base.json\"],"
		list("configurePresets", configure)
		list("buildPresets", build)
		list("testPresets", test)
		list("packagePresets", package)
		list("workflowPresets", workflow, 1)
		print "}"
	}
' >"$output.new"
mv "$output.new" "$output"
