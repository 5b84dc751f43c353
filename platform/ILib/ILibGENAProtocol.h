#ifndef ILIB_ILIBGENAPROTOCOL_H
#define ILIB_ILIBGENAPROTOCOL_H

// GENA event subscription: header values and renewal rules.

#define ILibGENA_NT "upnp:event"
// TIMEOUT asked for by SUBSCRIBE and its renewals.
#define ILibGENA_SubscriptionTimeout "Second-180"

enum {
    // A granted TIMEOUT without a number after its last "-" counts as this.
    ILibGENA_DefaultGrantedSeconds = 600,
    // Granted time-outs below this count as this.
    ILibGENA_MinGrantedSeconds = 4,
    // A subscription is renewed after half its granted time-out, and after
    // this many seconds at most.
    ILibGENA_RenewalDivisor = 2,
    ILibGENA_MaxRenewalSeconds = 86400
};

#endif
