function out = plain_rollout4(X, U, T, m, l, I, g, d, dt)
  % What a user writes without the modules: the four-link rollout of
  % chain4_rollout_many (state mode) in plain Octave, vectorized over the
  % samples (the columns of X and U).  Each sub-step forms the mass matrix
  % and the bias of all samples with element-wise operations and solves the
  % symmetric 4 x 4 systems by batched elimination (M is positive definite:
  % no pivoting), then takes an explicit Euler step.
  r = l / 2;
  D1 = I(1) + m(1)*r(1)^2 + (m(2)+m(3)+m(4))*l(1)^2;
  D2 = I(2) + m(2)*r(2)^2 + (m(3)+m(4))*l(2)^2;
  D3 = I(3) + m(3)*r(3)^2 + m(4)*l(3)^2;
  D4 = I(4) + m(4)*r(4)^2;
  E1 = m(1)*r(1) + (m(2)+m(3)+m(4))*l(1);
  E2 = m(2)*r(2) + (m(3)+m(4))*l(2);
  E3 = m(3)*r(3) + m(4)*l(3);
  E4 = m(4)*r(4);
  K12 = l(1)*E2; K13 = l(1)*E3; K14 = l(1)*E4;
  K23 = l(2)*E3; K24 = l(2)*E4; K34 = l(3)*E4;

  th1 = pi + X(1,:); q2 = X(3,:); q3 = X(5,:); q4 = X(7,:);
  v1 = X(2,:); v2 = X(4,:); v3 = X(6,:); v4 = X(8,:);
  u1 = U(1,:); u2 = U(2,:); u3 = U(3,:); u4 = U(4,:);
  nsteps = round(T / dt);
  h1 = NaN; h2 = NaN; h3 = NaN; h4 = NaN;
  for step = 1:nsteps
    S1 = sin(th1); C1 = cos(th1);
    s2 = sin(q2); c2 = cos(q2); s3 = sin(q3); c3 = cos(q3); s4 = sin(q4); c4 = cos(q4);
    s34 = s3.*c4 + c3.*s4;     c34 = c3.*c4 - s3.*s4;
    s23 = c2.*s3 + s2.*c3;     c23 = c3.*c2 - s2.*s3;
    s234 = s2.*c34 + c2.*s34;  c234 = c34.*c2 - s2.*s34;
    S12 = S1.*c2 + C1.*s2;     C12 = C1.*c2 - S1.*s2;
    S123 = C12.*s3 + c3.*S12;  S1234 = S12.*c34 + C12.*s34;

    % Mass matrix, entry by entry.
    a34 = K34*c4; a24 = K24*c34; a14 = K14*c234; a23 = K23*c3; a13 = K13*c23; a12 = K12*c2;
    M44 = D4;
    M34 = D4 + a34;
    M24 = M34 + a24;
    M14 = M24 + a14;
    M33 = D3 + D4 + 2*a34;
    M23 = M33 + a23 + a24;
    M13 = M23 + a13 + a14;
    M22 = D2 + D3 + D4 + 2*(a23 + a24 + a34);
    M12 = M22 + a12 + a13 + a14;
    M11 = D1 + D2 + D3 + D4 + 2*(a12 + a13 + a14 + a23 + a24 + a34);

    % Bias: velocity products, gravity, damping.
    w1 = v1.^2; w2 = (v1+v2).^2; w3 = (v1+v2+v3).^2; w4 = (v1+v2+v3+v4).^2;
    b12 = K12*s2; b13 = K13*s23; b14 = K14*s234; b23 = K23*s3; b24 = K24*s34; b34 = K34*s4;
    G4 = g*E4*S1234; G3 = g*E3*S123 + G4; G2 = g*E2*S12 + G3; G1 = g*E1*S1 + G2;
    t34 = b34.*(w3 - w4);
    t2 = b23.*(w2 - w3) + b24.*(w2 - w4) + t34;
    h1 = b12.*(w1 - w2) + b13.*(w1 - w3) + b14.*(w1 - w4) + t2 + G1 + d(1)*v1;
    h2 = (b12 + b13 + b14).*w1 + t2 + G2 + d(2)*v2;
    h3 = (b13 + b14).*w1 + (b23 + b24).*w2 + t34 + G3 + d(3)*v3;
    h4 = b14.*w1 + b24.*w2 + b34.*w3 + G4 + d(4)*v4;

    % Elimination on M qdd = tau - h, all samples at once.
    r1 = u1 - h1; r2 = u2 - h2; r3 = u3 - h3; r4 = u4 - h4;
    f = M12 ./ M11; e22 = M22 - f.*M12; e23 = M23 - f.*M13; e24 = M24 - f.*M14; r2 = r2 - f.*r1;
    f = M13 ./ M11; e33 = M33 - f.*M13; e34 = M34 - f.*M14; r3 = r3 - f.*r1;
    f = M14 ./ M11; e44 = M44 - f.*M14; r4 = r4 - f.*r1;
    f = e23 ./ e22; e33 = e33 - f.*e23; e34 = e34 - f.*e24; r3 = r3 - f.*r2;
    f = e24 ./ e22; e44 = e44 - f.*e24; r4 = r4 - f.*r2;
    f = e34 ./ e33; e44 = e44 - f.*e34; r4 = r4 - f.*r3;
    a4 = r4 ./ e44;
    a3 = (r3 - e34.*a4) ./ e33;
    a2 = (r2 - e23.*a3 - e24.*a4) ./ e22;
    a1 = (r1 - M12.*a2 - M13.*a3 - M14.*a4) ./ M11;

    th1 = th1 + dt*v1; q2 = q2 + dt*v2; q3 = q3 + dt*v3; q4 = q4 + dt*v4;
    v1 = v1 + dt*a1; v2 = v2 + dt*a2; v3 = v3 + dt*a3; v4 = v4 + dt*a4;
  end
  out = reshape([th1 - pi; v1; q2; v2; q3; v3; q4; v4; -h1; -h2; -h3; -h4], [], 1);
end
