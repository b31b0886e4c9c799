#!/bin/sh
# Writes the presets of the Debian architectures, from their rows of cmake/architectures.txt,
# to cmake/presets/linux.json, which CMakePresets.json includes: for every cross-built one,
# linux-ARCH's configure, build, test, package and workflow presets, and linux-ARCH-deb-checks,
# the checks of the .deb it makes; and for every one, the build machine's own too, the same of
# portable-ARCH, the portable build (MATRIX_MAX_PORTABLE), with portable-ARCH-tarball-checks. Run it after a change to the table,
# and commit what it writes; the test build.linux_presets fails while the two differ.
#
# usage: sh tools/architectures.sh [OUTPUT]
#   OUTPUT  the file written: cmake/presets/linux.json where unset
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$top/cmake/presets/linux.json}
[ $# -le 1 ] || {
	echo 'usage: sh tools/architectures.sh [OUTPUT]' >&2
	exit 2
}

# Every row, in the table's order, as the columns named here; the cross rows are all but the
# build machine's own (the column native). The reader ends the script where it cannot say.
columns='debian native triple qemu static'
# shellcheck disable=SC2086 # the columns' names, one a word
sh "$top/tools/architecture.sh" --all $columns >"$output.rows"
awk -v columns="$columns" '
	# list KIND ENTRY...: one of the file'"'"'s lists of presets, each entry on a line.
	function list(kind, entries, last) {
		printf "  \"%s\": [\n%s\n  ]%s\n", kind, entries, last ? "" : ","
	}
	function add(entries, entry) {
		return entries == "" ? entry : entries ",\n" entry
	}
	# presets NAME CHECKS: the build, test, package and workflow presets of the configure
	# preset NAME, whose package tests are NAME-CHECKS.
	function presets(n, checks) {
		build = add(build, sprintf("    {\"name\": \"%s\", \"configurePreset\": \"%s\"}", n, n))
		test = add(test, sprintf("    {\"name\": \"%s\", \"inherits\": \"unpackaged\", \"configurePreset\": \"%s\"},\n" \
			"    {\"name\": \"%s-%s\", \"inherits\": \"packaged\", \"configurePreset\": \"%s\"}", n, n, n, checks, n))
		package = add(package, sprintf("    {\"name\": \"%s\", \"configurePreset\": \"%s\"}", n, n))
		workflow = add(workflow, sprintf("    {\n      \"name\": \"%s\",\n      \"steps\": [\n" \
			"        {\"type\": \"configure\", \"name\": \"%s\"},\n" \
			"        {\"type\": \"build\", \"name\": \"%s\"},\n" \
			"        {\"type\": \"test\", \"name\": \"%s\"},\n" \
			"        {\"type\": \"package\", \"name\": \"%s\"},\n" \
			"        {\"type\": \"test\", \"name\": \"%s-%s\"}\n      ]\n    }", n, n, n, n, n, n, checks))
	}
	# The values of each row, by the names of their columns.
	{
		split(columns, names, / /)
		for (i in names)
			row[NR, names[i]] = $i
	}
	row[NR, "native"] == "no" {
		cross++
		n = "linux-" row[NR, "debian"]
		configure = add(configure, sprintf("    {\n      \"name\": \"%s\",\n" \
			"      \"displayName\": \"Linux on Debian %s (%s), cross-built, tested under %s\",\n" \
			"      \"inherits\": \"linux-cross\",\n" \
			"      \"cacheVariables\": {\"MATRIX_MAX_DEBIAN_ARCH\": \"%s\"}\n    }", n, row[NR, "debian"], row[NR, "triple"], row[NR, "qemu"], row[NR, "debian"]))
		presets(n, "deb-checks")
	}
	END {
		for (i = 1; i <= NR; i++) {
			n = "portable-" row[i, "debian"]
			if (row[i, "native"] == "yes")
				configure = add(configure, sprintf("    {\n      \"name\": \"%s\",\n" \
					"      \"displayName\": \"Linux on Debian %s, any C library, linked %s\",\n" \
					"      \"inherits\": \"base\",\n" \
					"      \"cacheVariables\": {\"CMAKE_CXX_COMPILER\": \"g++\", \"MATRIX_MAX_PORTABLE\": \"ON\"}\n    }", n, row[i, "debian"], row[i, "static"]))
			else
				configure = add(configure, sprintf("    {\n      \"name\": \"%s\",\n" \
					"      \"displayName\": \"Linux on Debian %s, any C library, linked %s, cross-built, tested under %s\",\n" \
					"      \"inherits\": \"linux-cross\",\n" \
					"      \"cacheVariables\": {\"MATRIX_MAX_DEBIAN_ARCH\": \"%s\", \"MATRIX_MAX_PORTABLE\": \"ON\"}\n    }", n, row[i, "debian"], row[i, "static"], row[i, "qemu"], row[i, "debian"]))
			presets(n, "tarball-checks")
		}
		if (cross == 0) {
			print "architectures: cmake/architectures.txt has no cross row" > "/dev/stderr"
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
' "$output.rows" >"$output.new"
rm "$output.rows"
mv "$output.new" "$output"
