#!/bin/sh
echo "not written yet: skipped"; exit 77
