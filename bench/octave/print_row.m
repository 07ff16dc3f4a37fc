function print_row(section, name, what, unit, per, t, tref, reading)
  % One @row line of the Octave benchmarks (bench_octave.m,
  % bench_sequence_linearize.m) for scripts/bench.sh.
  % t and tref: seconds per round of this contender and of the reference;
  % per converts seconds into the unit.  The ratio is of the medians, its
  % spread that of the per-round ratios.
  ratios = t ./ tref;
  printf('@row|%s|%s|%s|%s|%.4g|%.4g|%.4g|%.4g|%.4g|%.4g|%s\n', section, name, what, unit, ...
         per * q(t, 0.5), per * q(t, 0.25), per * q(t, 0.75), q(t, 0.5) / q(tref, 0.5), ...
         q(ratios, 0.25), q(ratios, 0.75), reading);
end

function y = q(v, p)
  % Linear interpolation between order statistics, as the C++ half does.
  v = sort(v(:));
  at = p * (numel(v) - 1);
  lo = floor(at);
  hi = min(lo + 1, numel(v) - 1);
  y = v(lo + 1) + (at - lo) * (v(hi + 1) - v(lo + 1));
end
