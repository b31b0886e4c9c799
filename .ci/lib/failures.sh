# shellcheck shell=bash disable=SC2154 # check.sh, sourced first, gives check, source and scratch
# What a failed check keeps and shows: its scratch folder trimmed to the logs that explain the
# failure, and the lines of a log that say why a build or a test failed. Sourced by check.sh.

# What a failure keeps: what explains it, not what would rebuild it, within $kept_limit bytes
# (of the disk's 4 KiB blocks, so that many small files count as what they take).
kept_limit=50000000

# keep_scratch: the failed check's scratch folder trimmed (keep_failure), and moved into the
# run's folder where .ci/run gave one.
keep_scratch() {
	local summary into
	summary=$(keep_failure "$scratch")
	# Nothing to look at is not named, as a failed case's empty folder is not.
	if [ -z "$(ls -A "$scratch")" ]; then
		rm -rf "$scratch"
		return 0
	fi
	if [ -z "${MATRIX_MAX_CI_SHARED:-}" ] || ! mkdir -p "$MATRIX_MAX_CI_SHARED/checks"; then
		echo "$check: kept $scratch: $summary" >&2
		# A bare return, in the EXIT trap, would give back the check's status.
		return 0
	fi
	into=$MATRIX_MAX_CI_SHARED/checks/$check
	[ ! -e "$into" ] || into=$(mktemp -u "$into.XXXXXX")
	mv "$scratch" "$into"
	echo "$check: kept $into (the paths above under $scratch are there now): $summary" >&2
}

# keep_failure DIR: DIR, the folder of a check or of a run that failed, trimmed to what
# explains the failure, and one line on stdout that says what is left and what was cut. Kept:
# the files of DIR itself and of each DIR/checks/CHECK (a check's own logs and outputs); every
# *.log below them, ctest's Testing/Temporary/LastTest.log among them; and the folder of each
# failing test case that those name ("; kept FOLDER", tests/lib/common.sh), moved into
# DIR/cases. The clones, build trees and roots go. Over $kept_limit, keep_within cuts.
keep_failure() {
	local dir=$1 folder
	# What is kept, as find's test: a log anywhere, a file of DIR itself or of DIR/checks/CHECK.
	local kept_file=(-type f \( -name '*.log' -o -path './*' ! -path './*/*' -o
		-path './checks/*/*' ! -path './checks/*/*/*' \))
	mkdir -p "$dir/cases"
	while IFS= read -r folder; do
		# Only a case's own folder, as mktemp names it; never one that holds DIR.
		[[ -d $folder && ${folder##*/} == tmp.* && $dir/ != "$folder"/* ]] || continue
		[[ $folder != "$dir"/cases/* && ! -e $dir/cases/${folder##*/} ]] || continue
		mv "$folder" "$dir/cases/" && echo "moved $folder" >>"$dir/cases/moved.txt"
	done < <(cd "$dir" && find . -xdev "${kept_file[@]}" ! -path './cases/*' -exec cat {} + |
		sed -n 's/.*; kept \(\/.*\)$/\1/p' | LC_ALL=C sort -u)
	(
		cd "$dir" || exit
		find . -xdev -mindepth 1 ! -type d ! -path './cases/*' ! -path './checks/*/cases/*' \
			! \( "${kept_file[@]}" \) -delete
		find . -xdev -mindepth 1 -depth -type d -empty -delete
	)
	keep_within "$dir"
}

# keep_within DIR: DIR cut to $kept_limit bytes, the most telling first: the checks' own files
# and the failing cases' folders, then the logs, each kind newest first. A log that does not
# fit whole keeps its end, as much as fits: the end is where a failure shows. What was cut is
# listed in DIR/cut.txt. One line on stdout says what is left.
keep_within() {
	local dir=$1 budget folders kind size path cost cut=0 kept=0
	folders=$(find "$dir" -xdev -type d | wc -l)
	# Every folder takes a block, and the list of what was cut up to 64 of them.
	budget=$((kept_limit - 4096 * (folders + 64)))
	: >"$dir/cut.txt"
	while IFS=$'\t' read -r -d '' kind _ size path; do
		cost=$(((size + 4095) / 4096 * 4096))
		if ((cost <= budget)); then
			budget=$((budget - cost)) kept=$((kept + cost))
		elif [ "$kind" = 2 ] && ((budget >= 4096)); then
			tail -c "$budget" "$dir/$path" >"$dir/$path.end"
			mv "$dir/$path.end" "$dir/$path"
			printf '%s: only its last %d of %d bytes\n' "$path" "$budget" "$size" >>"$dir/cut.txt"
			kept=$((kept + budget)) budget=0 cut=$((cut + 1))
		else
			rm -f "$dir/$path"
			printf '%s: all of its %d bytes\n' "$path" "$size" >>"$dir/cut.txt"
			cut=$((cut + 1))
		fi
	done < <(cd "$dir" && find . -xdev -type f ! -path ./cut.txt -printf '%P\t%T@\t%s\0' |
		awk 'BEGIN { RS = ORS = "\0"; FS = "\t" } {
			path = $1; kind = 2
			if (path ~ /^(checks\/[^\/]*\/)?cases\// || path !~ /\// || path ~ /^checks\/[^\/]*\/[^\/]*$/) kind = 1
			printf "%d\t%s\t%s\t%s%s", kind, $2, $3, path, ORS
		}' | sort -z -t $'\t' -k1,1n -k2,2gr)
	truncate -s '<262144' "$dir/cut.txt"
	kept=$(awk -v bytes="$kept" 'BEGIN { printf bytes < 1e6 ? "%.0f kB" : "%.1f MB", bytes < 1e6 ? bytes / 1e3 : bytes / 1e6 }')
	if ((cut)); then
		printf '%s, the newest and most telling within %d MB, %d files cut or shortened (named in %s)\n' \
			"$kept" $((kept_limit / 1000000)) "$cut" "$dir/cut.txt"
	else
		rm "$dir/cut.txt"
		printf '%s: the logs, ctest'"'"'s output and the failing cases'"'"' folders\n' "$kept"
	fi
}

# show_failures LOG: on stderr, what in LOG says why a build, a test or a workflow failed: each
# test that ctest saw fail, with the output that it shows of it; outside those, the harness's
# FAIL lines, CMake's errors, the compilers' and the build tool's; then LOG's last lines, and
# where LOG is.
show_failures() {
	awk '
		/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = /\*\*\*/ && !/\*\*\*Skipped/ }
		/^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { inside = 0 }
		inside || /^FAIL \(/ || /CMake Error/ || /[^ ]:[0-9]+:[0-9]+: (fatal )?error: / || /^FAILED: / ||
			/^(ninja|g?make(\[[0-9]+\])?): \*\*\*/
	' "$1" >&2
	printf '%s: the last lines of %s:\n' "$check" "$1" >&2
	tail -n 12 "$1" >&2
}

