// The Find dialog arrives with its own sources.
