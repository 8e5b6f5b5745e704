#pragma once

#include "FollowSink.h"

// One reading of the log as the follower hands it over: its line, counted
// from 1, its stamp as the line carries it (the local clock) and its
// temperature in whole degrees. The follower's own record, so that a read of
// a whole year is not copied on its way to the publisher.
using LogReading = FollowedRecord;
