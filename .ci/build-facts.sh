#!/bin/sh
# What a build sees of each variation that reprotest knows, one line each, named as reprotest
# names it: run where a build starts, in its folder and environment, to show that two builds
# saw different machines.
#
# usage: sh .ci/build-facts.sh
set -eu
personality=0x$(cat /proc/self/personality)
echo "time $(date +%s)"
echo "timezone ${TZ-unset} $(date +%z)"
echo "locales ${LC_ALL-unset} $(printf 'a\nB\n' | sort | tr '\n' ' ')"
echo "umask $(umask)"
echo "kernel $(uname -r) $(uname -m)"
echo "aslr $((personality & 0x40000))"
echo "num_cpus $(nproc)"
echo "domain_host $(hostname) $(domainname)"
echo "home $HOME"
echo "exec_path $PATH"
echo "environment ${REPROTEST_CAPTURE_ENVIRONMENT-unset}"
echo "build_path $(pwd)"
echo "fileordering $(stat -f -c %T .)"
