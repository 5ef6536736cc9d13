#pragma once

namespace cw::test {

// Keys with gaps, one artist in three spellings, NULLs beside empty texts, values that are no
// number, dates before 1900.
inline constexpr char kMixedRows[] = R"sql(
INSERT INTO Alblums (Alblum_ID, Artist, Label, MediaType, MusicType, Value, YearRecorded,
                     DatePurchased) VALUES
 (3,    'Björk',       'One Little Indian', 'Compact Disc', 'Rock', '12.50', 1993, '1999-05-01'),
 (7,    'BJÖRK',       'one little indian', 'compact disc', NULL,   '$7.25', 1997, '1899-12-31'),
 (8,    'björk',       '',                  'Vinyl',        '',     'n/a',   1990, NULL),
 (40,   'Nina Simone', 'Philips',           'Vinyl',        'Jazz', '',      1965, '1899-01-15'),
 (41,   NULL,          NULL,                NULL,           'Jazz', NULL,    NULL, '2001-02-03'),
 (1000, '',            'Philips',           '',             'Rock', '3',     2001, '2001-02-03'),
 (1001, 'Nina simone', 'PHILIPS',           'Vinyl',        'jazz', '-1.5',  1959, '1999-12-31');
)sql";

} // namespace cw::test
